#include "platform/browser/ShellApplication.h"

#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/browser/CdpConnection.h"
#include "platform/browser/ChromiumProcess.h"
#include "platform/ole/OleError.h"
#include "platform/ole/Variant.h"

namespace {

// A DevToolsActivePort whose browser has ended names a closed port (or
// another program's): the connection attempt fails fast on loopback.
constexpr int kProbeTimeoutMs = 1500;

[[noreturn]] void unknownName(const std::string& name)
{
    throw EOleSysError(
        QStringLiteral("Unknown name: %1").arg(QString::fromStdString(name)), HResult::UnknownName);
}

} // namespace

ShellApplication::ShellApplication(BrowserOptions options)
    : m_options(std::move(options))
{
}

Variant ShellApplication::get(const std::string& name, const std::vector<Variant>& args)
{
    if (memberIs(name, "Windows"))
        return Variant(DispatchPtr(std::make_shared<ShellWindows>(m_options)));
    return call(name, args);
}

void ShellApplication::put(const std::string& name, const std::vector<Variant>&, const Variant&)
{
    unknownName(name);
}

Variant ShellApplication::call(const std::string& name, const std::vector<Variant>&)
{
    if (memberIs(name, "Windows"))
        return get(name, {});
    unknownName(name);
}

ShellWindows::ShellWindows(const BrowserOptions& options)
    : m_options(options)
{
    for (const DevToolsEndpoint& endpoint :
        ChromiumProcess::ProfileEndpoints(options.resolvedProfileRoot())) {
        try {
            auto connection = std::make_shared<CdpConnection>(endpoint.port, endpoint.path, kProbeTimeoutMs);
            m_running.push_back({ connection, endpoint.pid });
        } catch (const CdpError&) {
            // no browser behind this profile any more
        }
    }
}

Variant ShellWindows::get(const std::string& name, const std::vector<Variant>& args)
{
    if (memberIs(name, "Count") || memberIs(name, "length"))
        return Variant(static_cast<int>(m_running.size()));
    if (memberIs(name, "item")) {
        if (args.empty())
            throw EOleSysError(QStringLiteral("item needs an index"), HResult::BadParamCount);
        int k = args.front().ToInt();
        if (k < 0 || k >= static_cast<int>(m_running.size()))
            return Variant::Null();
        const Running& running = m_running[k];
        auto page = BrowserPage::Attach(running.connection, running.pid, m_options);
        return Variant(DispatchPtr(std::make_shared<BrowserWindow>(page)));
    }
    unknownName(name);
}

void ShellWindows::put(const std::string& name, const std::vector<Variant>&, const Variant&)
{
    unknownName(name);
}

Variant ShellWindows::call(const std::string& name, const std::vector<Variant>& args)
{
    return get(name, args);
}
