#include "platform/browser/CdpConnection.h"

#include <chrono>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

#include <QLoggingCategory>

#include "platform/browser/PageScript.h"
#include "platform/browser/WebSocket.h"

using Clock = std::chrono::steady_clock;

// The protocol trace: every message sent and received, with its time. Off
// unless the logging rules turn it on
// (QT_LOGGING_RULES="kiotu.devtools.debug=true"); the values a call writes
// into the page are left out.
Q_LOGGING_CATEGORY(lcDevTools, "kiotu.devtools", QtInfoMsg)

namespace {

// A message as the trace shows it: long ones (the page script) cut short.
constexpr std::size_t kTracedLength = 2000;

std::string seconds(int ms)
{
    return std::to_string(ms / 1000.0).substr(0, 4) + " s";
}

} // namespace

CdpConnection::CdpConnection(int port, const std::string& path, int timeoutMs)
{
    try {
        m_socket = std::make_unique<WebSocket>(port, path, timeoutMs);
    } catch (const std::runtime_error& e) {
        throw CdpError(
            CdpError::Kind::Closed, "no DevTools endpoint on port " + std::to_string(port) + ": " + e.what());
    }
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_openedAt = Clock::now();
    m_open = true;
    m_reader = std::thread([this] { readerLoop(); });
}

CdpConnection::~CdpConnection()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_noCalls.notify_all();
    wakeReader();
    m_socket->shutdown();
    if (m_reader.joinable())
        m_reader.join();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

int CdpConnection::addEventHandler(EventHandler handler)
{
    std::lock_guard<std::mutex> lock(m_handlersMutex);
    m_handlers[m_nextHandler] = std::move(handler);
    return m_nextHandler++;
}

void CdpConnection::removeEventHandler(int id)
{
    std::lock_guard<std::mutex> lock(m_handlersMutex);
    m_handlers.erase(id);
}

void CdpConnection::dispatch(
    const std::string& method, const nlohmann::json& params, const std::string& sessionId)
{
    std::lock_guard<std::mutex> lock(m_handlersMutex);
    for (const auto& [id, handler] : m_handlers) {
        try {
            handler(method, params, sessionId);
        } catch (const std::exception&) {
            // one listener's failure must not end the others' events
        }
    }
}

bool CdpConnection::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool CdpConnection::waitClosed(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_open; });
}

void CdpConnection::wakeReader()
{
    const std::uint64_t one = 1;
    if (::write(m_wakeFd, &one, sizeof one) < 0) {
        // the counter is full: the reader is woken already
    }
}

void CdpConnection::write(
    int id, const std::string& method, const nlohmann::json& params, const std::string& sessionId)
{
    // The message is written around the parameters' text, without a copy
    // of them.
    std::string text = "{\"id\":" + std::to_string(id) + ",\"method\":" + nlohmann::json(method).dump();
    if (!sessionId.empty())
        text += ",\"sessionId\":" + nlohmann::json(sessionId).dump();
    text += ",\"params\":";
    text += params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '}';
    if (lcDevTools().isDebugEnabled())
        trace("send", id, method, sessionId, params);
    m_sent.fetch_add(1, std::memory_order_relaxed);
    if (!m_socket->sendText(text)) {
        onClosed();
        throw CdpError(CdpError::Kind::Closed, method + ": the browser's DevTools connection closed");
    }
}

// The thread that finds nobody reading reads for everyone until its own
// answer has come; answers of other calls it meets are left for them.
nlohmann::json CdpConnection::call(
    const std::string& method, const nlohmann::json& params, const std::string& sessionId, int timeoutMs)
{
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    struct Busy {
        std::atomic<std::int64_t>& total;
        Clock::time_point start;
        ~Busy()
        {
            total += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        }
    } busy { m_busyNs, start };
    int id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            throw CdpError(CdpError::Kind::Closed, method + ": the browser's DevTools connection is closed");
        if (!sessionId.empty() && m_endedSessions.count(sessionId))
            throw CdpError(CdpError::Kind::Detached, method + ": the page's session has ended");
        id = m_nextId++;
        Pending& pending = m_pending[id];
        pending.sessionId = sessionId;
        if (lcDevTools().isDebugEnabled())
            pending.method = method;
        ++m_callers;
    }
    struct Leave {
        CdpConnection* self;
        int id;
        ~Leave()
        {
            bool last;
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                self->m_pending.erase(id);
                last = --self->m_callers == 0;
            }
            self->m_changed.notify_all();
            if (last)
                self->m_noCalls.notify_all();
        }
    } leave { this, id };
    write(id, method, params, sessionId);

    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Pending& pending = m_pending[id];
        if (pending.done)
            break;
        if (pending.detached)
            throw CdpError(CdpError::Kind::Detached, method + ": the page's session ended before the answer");
        if (!m_open)
            throw CdpError(CdpError::Kind::Closed, method + ": the browser's DevTools connection closed");
        const auto now = Clock::now();
        if (now >= deadline)
            throw CdpError(CdpError::Kind::Timeout,
                method + ": the browser did not answer within " + seconds(timeoutMs));
        if (m_reading) {
            m_changed.wait_until(lock, deadline);
            m_answeringNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - now).count();
            continue;
        }
        m_reading = true;
        lock.unlock();
        std::string text;
        const int left
            = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        const WebSocket::Read read = m_socket->read(text, left < 1 ? 1 : left);
        m_answeringNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - now).count();
        if (read == WebSocket::Read::Message)
            onMessage(text);
        // Messages that came with the answer are the reader's to hand on.
        const bool leftOver = m_socket->hasBuffered();
        lock.lock();
        m_reading = false;
        m_changed.notify_all();
        if (leftOver)
            wakeReader();
        if (read == WebSocket::Read::Closed) {
            lock.unlock();
            onClosed();
            lock.lock();
        }
    }
    nlohmann::json message = std::move(m_pending[id].message);
    lock.unlock();
    if (message.contains("error")) {
        const nlohmann::json& error = message["error"];
        throw CdpError(CdpError::Kind::Protocol, method + ": " + error.value("message", std::string("error")),
            error.value("code", 0));
    }
    const auto result = message.find("result");
    return result != message.end() ? std::move(*result) : nlohmann::json::object();
}

void CdpConnection::post(
    const std::string& method, const nlohmann::json& params, const std::string& sessionId)
{
    int id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            throw CdpError(CdpError::Kind::Closed, method + ": the browser's DevTools connection is closed");
        id = m_nextId++;
    }
    write(id, method, params, sessionId);
}

// The reader waits for the socket without holding the read: a call that
// comes meanwhile reads its answer itself at once. Only what arrives while
// no call waits is read here; a call's end alone does not make the reader
// take the read, so the next call never waits for it.
void CdpConnection::readerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_noCalls.wait(lock, [this] { return m_stopping || !m_open || m_callers == 0; });
        if (m_stopping || !m_open)
            return;
        const bool buffered = m_socket->hasBuffered();
        lock.unlock();
        if (!buffered && !m_socket->waitReadable(m_wakeFd)) {
            std::uint64_t count;
            if (::read(m_wakeFd, &count, sizeof count) < 0) {
                // nothing to take: another wake took it
            }
        }
        lock.lock();
        if (m_stopping || !m_open)
            return;
        if (m_callers > 0 || m_reading)
            continue; // a call reads for itself
        m_reading = true;
        lock.unlock();
        WebSocket::Read read;
        std::string text;
        while ((read = m_socket->read(text, 0)) == WebSocket::Read::Message)
            onMessage(text);
        lock.lock();
        m_reading = false;
        m_changed.notify_all();
        if (read == WebSocket::Read::Closed) {
            lock.unlock();
            onClosed();
            lock.lock();
        }
    }
}

void CdpConnection::onMessage(const std::string& text)
{
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return;
    const bool tracing = lcDevTools().isDebugEnabled();
    if (message.contains("id")) {
        if (!message["id"].is_number_integer())
            return;
        const int id = message["id"].get<int>();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_pending.find(id);
            if (tracing)
                trace("answer", id, it == m_pending.end() ? std::string() : it->second.method,
                    it == m_pending.end() ? std::string() : it->second.sessionId, message);
            if (it == m_pending.end())
                return; // an answer nobody waits for (a post, or a call that gave up)
            it->second.done = true;
            it->second.message = std::move(message);
        }
        m_changed.notify_all();
        return;
    }
    const std::string method = message.value("method", std::string());
    const std::string sessionId = message.value("sessionId", std::string());
    if (!message.contains("params"))
        message["params"] = nlohmann::json::object();
    const nlohmann::json& params = message["params"];
    if (tracing)
        trace("event", 0, method, sessionId, params);
    dispatch(method, params, sessionId);
    // The handlers know first, so a call that ends here finds its page gone.
    if (method == "Target.detachedFromTarget" && params.is_object())
        onSessionEnded(params.value("sessionId", std::string()));
    else if ((method == "Inspector.detached" || method == "Inspector.targetCrashed") && !sessionId.empty())
        onSessionEnded(sessionId);
}

// One line of the trace: the time since the connection opened, what the
// message is, its id (0 for an event), method and session, and its text.
void CdpConnection::trace(const char* what, int id, const std::string& method, const std::string& sessionId,
    const nlohmann::json& body) const
{
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m_openedAt).count();
    std::string text = (method == "Runtime.callFunctionOn" ? PageScript::withoutWrittenValues(body) : body)
                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > kTracedLength)
        text = text.substr(0, kTracedLength) + "... (" + std::to_string(text.size()) + " bytes)";
    qCDebug(lcDevTools, "%10.3f ms %-6s %4d %s%s%s %s", ms, what, id, method.empty() ? "-" : method.c_str(),
        sessionId.empty() ? "" : " session ", sessionId.c_str(), text.c_str());
}

void CdpConnection::onSessionEnded(const std::string& sessionId)
{
    if (sessionId.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_endedSessions.insert(sessionId);
        for (auto& [id, pending] : m_pending)
            if (pending.sessionId == sessionId)
                pending.detached = true;
    }
    m_changed.notify_all();
}

void CdpConnection::onClosed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return;
        m_open = false;
    }
    m_changed.notify_all();
    m_noCalls.notify_all();
    dispatch("Kiotu.connectionClosed", nlohmann::json::object(), std::string());
}
