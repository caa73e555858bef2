#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

// Plain DevTools protocol calls on the page of a running Kiotu browser,
// beside the automation objects: for tests that act on the browser from
// outside (closing its page) and for benchmarks that compare the
// automation objects with the bare protocol. A minimal client of its own:
// one thread, one synchronous websocket, each call written and its answer
// read before the next (events are read past and dropped).
class BareCdp {
public:
    // Attaches to the page of the newest browser under the profile root.
    explicit BareCdp(const std::string& profileRoot);
    ~BareCdp();
    BareCdp(const BareCdp&) = delete;
    BareCdp& operator=(const BareCdp&) = delete;

    // A command on the page's session; its "result".
    nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object());
    // Runtime.evaluate by value in the page's main world.
    nlohmann::json evaluate(const std::string& expression);
    // Closes the page and returns once it has gone (the browser goes on
    // running without it when it has another page; this opens one first
    // so that it does).
    void closePage();
    // Protocol messages sent so far.
    long messagesSent() const { return m_sent; }

private:
    struct Socket;
    nlohmann::json browserCall(const std::string& method, const nlohmann::json& params,
        const std::string& sessionId = std::string());
    void notePageGone(const nlohmann::json& event);

    std::unique_ptr<Socket> m_socket;
    std::string m_targetId;
    std::string m_sessionId;
    int m_nextId = 1;
    long m_sent = 0;
    bool m_pageGone = false;
};
