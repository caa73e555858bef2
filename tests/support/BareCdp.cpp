#include "tests/support/BareCdp.h"

#include <stdexcept>

#include "platform/browser/CdpConnection.h"
#include "platform/browser/ChromiumProcess.h"

using nlohmann::json;

BareCdp::BareCdp(const std::string& profileRoot)
{
    auto endpoints = ChromiumProcess::ProfileEndpoints(profileRoot);
    if (endpoints.empty())
        throw std::runtime_error("no browser under " + profileRoot);
    const DevToolsEndpoint& newest = endpoints.back();
    m_connection = std::make_shared<CdpConnection>(newest.port, newest.path, 5000);
    json targets = m_connection->call("Target.getTargets");
    for (const json& info : targets["targetInfos"])
        if (info.value("type", std::string()) == "page") {
            m_targetId = info.value("targetId", std::string());
            break;
        }
    if (m_targetId.empty())
        throw std::runtime_error("the browser has no page");
    json attached
        = m_connection->call("Target.attachToTarget", { { "targetId", m_targetId }, { "flatten", true } });
    m_sessionId = attached.value("sessionId", std::string());
}

BareCdp::~BareCdp() = default;

json BareCdp::call(const std::string& method, const json& params)
{
    return m_connection->call(method, params, m_sessionId);
}

json BareCdp::evaluate(const std::string& expression)
{
    return call("Runtime.evaluate", { { "expression", expression }, { "returnByValue", true } })["result"];
}

void BareCdp::closePage()
{
    m_connection->call("Target.createTarget", { { "url", "about:blank" } });
    m_connection->call("Target.closeTarget", { { "targetId", m_targetId } });
}
