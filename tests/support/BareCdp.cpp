/*
 * A small client for the browser's DevTools protocol over one WebSocket. The constructor connects
 * to the last DevTools endpoint listed for the profile and reads the browser's targets. It then
 * attaches a flat session to the first page and keeps the target and session ids. browserCall
 * sends a numbered request and reads messages until the answer with that id arrives. Every other
 * message is passed to notePageGone, which sets a flag when this page's session ends. closePage
 * relies on that flag.
 */
#include "tests/support/BareCdp.h"

#include <stdexcept>

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/browser/ChromiumProcess.h"

using nlohmann::json;
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// `context` is declared before `ws`, so the stream is built from a context that already exists.
struct BareCdp::Socket {
    asio::io_context context;
    beast::websocket::stream<tcp::socket> ws { context };
    beast::flat_buffer buffer;
};

BareCdp::BareCdp(const std::string& profileRoot)
    : m_socket(std::make_unique<Socket>())
{
    auto endpoints = ChromiumProcess::ProfileEndpoints(profileRoot);
    if (endpoints.empty())
        throw std::runtime_error("no browser under " + profileRoot);
    // The last endpoint in the list is the one used.
    const DevToolsEndpoint& newest = endpoints.back();
    tcp::endpoint address(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(newest.port));
    m_socket->ws.next_layer().connect(address);
    // Small requests go out at once, without the socket holding them back to merge them.
    m_socket->ws.next_layer().set_option(tcp::no_delay(true));
    // A browser that stops answering fails the read instead of hanging it.
    timeval limit { 10, 0 };
    setsockopt(m_socket->ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Accepts messages up to 256 MiB, so large results are not rejected.
    m_socket->ws.read_message_max(256 * 1024 * 1024);
    m_socket->ws.handshake("127.0.0.1:" + std::to_string(newest.port), newest.path);
    // Requests go out as text frames, since they are JSON.
    m_socket->ws.text(true);

    json targets = browserCall("Target.getTargets", json::object());
    // The first target of type "page" is the one used.
    for (const json& info : targets["targetInfos"])
        if (info.value("type", std::string()) == "page") {
            m_targetId = info.value("targetId", std::string());
            break;
        }
    if (m_targetId.empty())
        throw std::runtime_error("the browser has no page");
    // With "flatten", the page session's messages travel on this same socket, tagged with the
    // session id.
    json attached = browserCall("Target.attachToTarget", { { "targetId", m_targetId }, { "flatten", true } });
    m_sessionId = attached.value("sessionId", std::string());
}

BareCdp::~BareCdp()
{
    // Errors on close are dropped, since a destructor must not throw.
    beast::error_code ignored;
    m_socket->ws.next_layer().close(ignored);
}

json BareCdp::browserCall(const std::string& method, const json& params, const std::string& sessionId)
{
    // Each request gets the next id, so only its own answer matches in the loop below.
    const int id = m_nextId++;
    json message = { { "id", id }, { "method", method }, { "params", params } };
    if (!sessionId.empty())
        message["sessionId"] = sessionId;
    m_socket->ws.write(asio::buffer(message.dump()));
    ++m_sent;
    for (;;) {
        // A read appends to the buffer, so it is emptied before each message.
        m_socket->buffer.clear();
        m_socket->ws.read(m_socket->buffer);
        // Parsing without exceptions turns bad text into a discarded value, which the next line
        // treats as an event.
        json answer = json::parse(beast::buffers_to_string(m_socket->buffer.data()), nullptr, false);
        if (answer.is_discarded() || !answer.contains("id") || answer["id"] != id) {
            notePageGone(answer);
            continue; // an event
        }
        // An error answer becomes an exception that names the method. A missing result gives an
        // empty object.
        if (answer.contains("error"))
            throw std::runtime_error(method + ": " + answer["error"].dump());
        return answer.value("result", json::object());
    }
}

json BareCdp::call(const std::string& method, const json& params)
{
    return browserCall(method, params, m_sessionId);
}

json BareCdp::evaluate(const std::string& expression)
{
    // returnByValue asks for the value itself. The inner "result" object is returned.
    return call("Runtime.evaluate", { { "expression", expression }, { "returnByValue", true } })["result"];
}

void BareCdp::notePageGone(const json& event)
{
    // Only the end of this client's own page session sets the flag. Other detach events are
    // ignored.
    if (event.is_object() && event.value("method", std::string()) == "Target.detachedFromTarget"
        && event.value("params", json::object()).value("sessionId", std::string()) == m_sessionId)
        m_pageGone = true;
}

void BareCdp::closePage()
{
    // A blank page is opened before the tracked page is closed, so the browser still has a page
    // afterwards.
    browserCall("Target.createTarget", { { "url", "about:blank" } });
    browserCall("Target.closeTarget", { { "targetId", m_targetId } });
    // The answer comes before the page has gone; its session's end tells.
    while (!m_pageGone) {
        m_socket->buffer.clear();
        m_socket->ws.read(m_socket->buffer);
        notePageGone(json::parse(beast::buffers_to_string(m_socket->buffer.data()), nullptr, false));
    }
}
