#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

// A failed DevTools protocol exchange.
class CdpError : public std::runtime_error {
public:
    enum class Kind {
        Closed, // the connection is gone (the browser process ended)
        Timeout, // no answer within the time limit
        Protocol, // the browser answered with an error
    };
    CdpError(Kind kind, const std::string& message, int code = 0)
        : std::runtime_error(message)
        , m_kind(kind)
        , m_code(code)
    {
    }
    Kind kind() const { return m_kind; }
    int code() const { return m_code; }

private:
    Kind m_kind;
    int m_code;
};

// One websocket to a browser's DevTools endpoint. Requests are synchronous
// with a time limit; events (and the answers) are read on a thread of the
// connection's own and events are handed to the handler there. Commands
// for a page go with that page's session id (flat sessions).
class CdpConnection {
public:
    using EventHandler = std::function<void(
        const std::string& method, const nlohmann::json& params, const std::string& sessionId)>;

    // Connects to ws://127.0.0.1:port + path; raises CdpError when nothing
    // answers within timeoutMs.
    CdpConnection(int port, const std::string& path, int timeoutMs);
    ~CdpConnection();
    CdpConnection(const CdpConnection&) = delete;
    CdpConnection& operator=(const CdpConnection&) = delete;

    // Several handlers may listen; each gets every event, on the
    // connection's thread. Removing a handler waits until it has returned,
    // so its owner may go away right after.
    int addEventHandler(EventHandler handler);
    void removeEventHandler(int id);

    // Sends a command and waits for its answer's "result".
    nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
        const std::string& sessionId = std::string(), int timeoutMs = 10000);
    // Sends a command without waiting for its answer.
    void post(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
        const std::string& sessionId = std::string());

    bool isOpen() const;
    // Waits until the connection has closed (the browser ended).
    bool waitClosed(int timeoutMs) const;

private:
    struct Io;
    struct Pending {
        bool done = false;
        nlohmann::json message;
    };

    int send(const std::string& method, const nlohmann::json& params, const std::string& sessionId,
        bool wantAnswer);
    void onMessage(const std::string& text);
    void onClosed();

    std::unique_ptr<Io> m_io;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_answered;
    std::map<int, Pending> m_pending;
    int m_nextId = 1;
    bool m_open = false;
    std::map<int, EventHandler> m_handlers;
    int m_nextHandler = 1;
    std::mutex m_handlersMutex;
    void dispatch(const std::string& method, const nlohmann::json& params, const std::string& sessionId);
};
