#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

class WebSocket;

// A failed DevTools protocol exchange.
class CdpError : public std::runtime_error {
public:
    enum class Kind {
        Closed, // the connection is gone (the browser process ended)
        Timeout, // no answer within the time limit
        Protocol, // the browser answered with an error
        Detached, // the page's session ended (page closed or crashed) before the answer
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

// One websocket to a browser's DevTools endpoint. A call is made on the
// calling thread: it writes its request and reads the socket itself until
// its own answer comes, handing the events it meets to the handlers on the
// way. While no call waits, a reader thread of the connection's own reads
// the events. Commands for a page go with that page's session id (flat
// sessions); when that session ends (its page closed or crashed), calls
// waiting on it end at once. The logging category "kiotu.devtools" traces
// every message (off by default).
class CdpConnection {
public:
    // Handlers run on whichever thread read the event; they may post but
    // must not call.
    using EventHandler = std::function<void(
        const std::string& method, const nlohmann::json& params, const std::string& sessionId)>;

    // Connects to ws://127.0.0.1:port + path; raises CdpError when nothing
    // answers within timeoutMs.
    CdpConnection(int port, const std::string& path, int timeoutMs);
    ~CdpConnection();
    CdpConnection(const CdpConnection&) = delete;
    CdpConnection& operator=(const CdpConnection&) = delete;

    // Several handlers may listen; each gets every event. Removing a
    // handler waits until it has returned, so its owner may go away right
    // after.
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
    // Protocol messages sent so far (calls and posts).
    long messagesSent() const { return m_sent.load(std::memory_order_relaxed); }

    // Where the calls' time has gone so far, for the benchmarks: waiting
    // for the browser's answers, and the whole time in calls (our own
    // client is the difference).
    struct Spent {
        std::int64_t answeringNs = 0;
        std::int64_t busyNs = 0;
    };
    Spent spent() const
    {
        return { m_answeringNs.load(std::memory_order_relaxed), m_busyNs.load(std::memory_order_relaxed) };
    }

private:
    struct Pending {
        std::string method; // kept for the trace only
        std::string sessionId;
        bool done = false;
        bool detached = false;
        nlohmann::json message;
    };

    void write(int id, const std::string& method, const nlohmann::json& params, const std::string& sessionId);
    void readerLoop();
    void wakeReader();
    // Takes one message read from the socket: an answer goes to its call,
    // an event to the handlers.
    void onMessage(const std::string& text);
    void onSessionEnded(const std::string& sessionId);
    void onClosed();
    void dispatch(const std::string& method, const nlohmann::json& params, const std::string& sessionId);
    void trace(const char* what, int id, const std::string& method, const std::string& sessionId,
        const nlohmann::json& body) const;

    std::unique_ptr<WebSocket> m_socket;
    int m_wakeFd = -1;
    std::chrono::steady_clock::time_point m_openedAt;
    std::thread m_reader;
    std::atomic<long> m_sent { 0 };
    std::atomic<std::int64_t> m_answeringNs { 0 };
    std::atomic<std::int64_t> m_busyNs { 0 };

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<int, Pending> m_pending;
    std::set<std::string> m_endedSessions;
    int m_nextId = 1;
    bool m_open = false;
    bool m_stopping = false;
    bool m_reading = false; // some thread is reading the socket
    int m_callers = 0; // calls waiting for their answers
    std::condition_variable m_noCalls; // the reader's: m_callers has come to 0

    std::map<int, EventHandler> m_handlers;
    int m_nextHandler = 1;
    std::mutex m_handlersMutex;
};
