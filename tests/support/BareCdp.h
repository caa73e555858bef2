#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class CdpConnection;

// Plain DevTools protocol calls on the page of a running Kiotu browser,
// beside the automation objects: for tests that act on the browser from
// outside (closing its page) and for benchmarks that compare the
// automation objects with the bare protocol.
class BareCdp {
public:
    // Attaches to the page of the newest browser under the profile root.
    explicit BareCdp(const std::string& profileRoot);
    ~BareCdp();

    // A command on the page's session; its "result".
    nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object());
    // Runtime.evaluate by value in the page's main world.
    nlohmann::json evaluate(const std::string& expression);
    // Closes the page (the browser goes on running without it when it has
    // another page; this opens one first so that it does).
    void closePage();

private:
    std::shared_ptr<CdpConnection> m_connection;
    std::string m_targetId;
    std::string m_sessionId;
};
