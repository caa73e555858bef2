#include "platform/browser/CdpConnection.h"

#include <chrono>
#include <deque>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Everything that touches the socket runs on the connection's io thread.
struct CdpConnection::Io {
    asio::io_context context;
    websocket::stream<beast::tcp_stream> ws { context };
    beast::flat_buffer buffer;
    std::deque<std::string> outgoing;
    bool writing = false;
    bool closing = false;
};

CdpConnection::CdpConnection(int port, const std::string& path, int timeoutMs)
    : m_io(std::make_unique<Io>())
{
    Io& io = *m_io;
    beast::error_code result = asio::error::timed_out;
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    beast::get_lowest_layer(io.ws).expires_after(std::chrono::milliseconds(timeoutMs));
    beast::get_lowest_layer(io.ws).async_connect(endpoint, [&](beast::error_code ec) {
        if (ec) {
            result = ec;
            return;
        }
        io.ws.async_handshake(
            "127.0.0.1:" + std::to_string(port), path, [&](beast::error_code hs) { result = hs; });
    });
    io.context.run_for(std::chrono::milliseconds(timeoutMs + 100));
    if (result) {
        beast::error_code ignored;
        beast::get_lowest_layer(io.ws).socket().close(ignored);
        throw CdpError(CdpError::Kind::Closed,
            "no DevTools endpoint on port " + std::to_string(port) + ": " + result.message());
    }
    beast::get_lowest_layer(io.ws).expires_never();
    io.ws.read_message_max(256 * 1024 * 1024);
    io.context.restart();
    m_open = true;

    m_thread = std::thread([this] {
        Io& io = *m_io;
        std::function<void()> readNext = [this, &io, &readNext] {
            io.ws.async_read(io.buffer, [this, &io, &readNext](beast::error_code ec, std::size_t) {
                if (ec) {
                    onClosed();
                    return;
                }
                std::string text = beast::buffers_to_string(io.buffer.data());
                io.buffer.consume(io.buffer.size());
                onMessage(text);
                readNext();
            });
        };
        readNext();
        io.context.run();
        onClosed();
    });
}

CdpConnection::~CdpConnection()
{
    asio::post(m_io->context, [this] {
        m_io->closing = true;
        beast::error_code ignored;
        beast::get_lowest_layer(m_io->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_io->ws).socket().close(ignored);
    });
    if (m_thread.joinable())
        m_thread.join();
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
            // one listener's failure must not end the connection's thread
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
    return m_answered.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_open; });
}

int CdpConnection::send(
    const std::string& method, const nlohmann::json& params, const std::string& sessionId, bool wantAnswer)
{
    int id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            throw CdpError(CdpError::Kind::Closed, "the browser's DevTools connection is closed");
        id = m_nextId++;
        if (wantAnswer)
            m_pending[id];
    }
    nlohmann::json message = { { "id", id }, { "method", method }, { "params", params } };
    if (!sessionId.empty())
        message["sessionId"] = sessionId;
    std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    asio::post(m_io->context, [this, text = std::move(text)]() mutable {
        Io& io = *m_io;
        io.outgoing.push_back(std::move(text));
        if (io.writing)
            return;
        io.writing = true;
        auto next = std::make_shared<std::function<void()>>();
        *next = [this, next] {
            Io& io = *m_io;
            if (io.outgoing.empty() || io.closing) {
                io.writing = false;
                return;
            }
            io.ws.text(true);
            io.ws.async_write(
                asio::buffer(io.outgoing.front()), [this, next](beast::error_code ec, std::size_t) {
                    m_io->outgoing.pop_front();
                    if (ec) {
                        m_io->writing = false;
                        return;
                    }
                    (*next)();
                });
        };
        (*next)();
    });
    return id;
}

nlohmann::json CdpConnection::call(
    const std::string& method, const nlohmann::json& params, const std::string& sessionId, int timeoutMs)
{
    int id = send(method, params, sessionId, true);
    std::unique_lock<std::mutex> lock(m_mutex);
    bool answered = m_answered.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&] { return m_pending[id].done || !m_open; });
    Pending pending = std::move(m_pending[id]);
    m_pending.erase(id);
    if (!pending.done) {
        if (!answered)
            throw CdpError(CdpError::Kind::Timeout,
                method + ": the browser did not answer within "
                    + std::to_string(timeoutMs / 1000.0).substr(0, 4) + " s");
        throw CdpError(CdpError::Kind::Closed, method + ": the browser's DevTools connection closed");
    }
    if (pending.message.contains("error")) {
        const nlohmann::json& error = pending.message["error"];
        throw CdpError(CdpError::Kind::Protocol, method + ": " + error.value("message", std::string("error")),
            error.value("code", 0));
    }
    return pending.message.value("result", nlohmann::json::object());
}

void CdpConnection::post(
    const std::string& method, const nlohmann::json& params, const std::string& sessionId)
{
    send(method, params, sessionId, false);
}

void CdpConnection::onMessage(const std::string& text)
{
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded())
        return;
    if (message.contains("id")) {
        if (!message["id"].is_number_integer())
            return;
        int id = message["id"].get<int>();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_pending.find(id);
            if (it == m_pending.end())
                return; // an answer nobody waits for (post)
            it->second.done = true;
            it->second.message = std::move(message);
        }
        m_answered.notify_all();
        return;
    }
    std::string method = message.value("method", std::string());
    std::string sessionId = message.value("sessionId", std::string());
    dispatch(method, message.value("params", nlohmann::json::object()), sessionId);
}

void CdpConnection::onClosed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return;
        m_open = false;
    }
    m_answered.notify_all();
    dispatch("Kiotu.connectionClosed", nlohmann::json::object(), std::string());
}
