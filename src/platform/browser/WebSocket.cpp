/*
 * A WebSocket client over a nonblocking loopback TCP socket, with each wait bounded by a deadline
 * through poll. The constructor connects, sends the upgrade request and checks the 101 answer and
 * its accept key. Bytes after the answer's head are kept as the start of the frame stream.
 * sendFrame builds and masks one final frame under m_writeMutex. read appends socket bytes to
 * m_in, and takeFrame cuts whole frames out of it. read then joins fragments into a message,
 * answers pings, and reports a close, a timeout or a wake on a second descriptor. waitReadable
 * only blocks until the socket or the wake descriptor has something.
 */
#include "platform/browser/WebSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Opcodes read does not handle, pong among them, are skipped.
enum Opcode { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// Messages larger than this end the connection (a sane peer sends none).
constexpr std::uint64_t kMaxMessage = 256ull * 1024 * 1024;

std::string base64(const unsigned char* data, int size)
{
    // Four characters per three bytes, rounded up, plus room for the NUL that EVP_EncodeBlock
    // writes. For example, 20 digest bytes give 28 characters, so 29 are allocated.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, size);
    // Drops the NUL, so the string holds only the encoded text.
    out.resize(written);
    return out;
}

std::string acceptKeyFor(const std::string& key)
{
    // The server proves it read our key by returning base64(SHA-1(key + this fixed protocol
    // GUID)), which the constructor compares.
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return base64(digest, SHA_DIGEST_LENGTH);
}

int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 so that a passed deadline makes poll return at once instead of blocking as with
    // -1.
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for events on fd; false when the time ran out or poll failed.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    for (;;) {
        int r = poll(&p, 1, timeoutMs);
        // A signal retries the poll; a timeout (0) and an error both give false.
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The value of an HTTP header in the response head, or "" when absent.
std::string headerValue(const std::string& head, const std::string& name)
{
    // Only the search ignores case. The value is cut from the original head, whose positions match
    // since lowerAscii keeps the length. The leading CRLF skips the status line and longer names
    // such as "X-Sec-WebSocket-Accept".
    const std::string lower = lowerAscii(head);
    const std::string wanted = "\r\n" + lowerAscii(name) + ":";
    auto at = lower.find(wanted);
    if (at == std::string::npos)
        return std::string();
    auto start = at + wanted.size();
    // The constructor cuts the head before its blank line, so the last header has no CRLF. npos
    // then takes the rest of the head.
    auto end = head.find("\r\n", start);
    std::string value = head.substr(start, end - start);
    // An all-blank value gives npos here and is erased whole.
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    return value;
}

} // namespace

WebSocket::WebSocket(int port, const std::string& path, int timeoutMs)
    : m_maskSeed(std::random_device()())
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Nonblocking, so connect, send and recv can all be bounded by the one deadline. CLOEXEC keeps
    // the descriptor out of child processes.
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // Closes and clears the descriptor before throwing, because the destructor does not run after
    // a constructor throws.
    auto fail = [this](const std::string& why) {
        close(m_fd);
        m_fd = -1;
        throw std::runtime_error(why);
    };
    // Requests are small and each waits for its answer: no coalescing delay.
    int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A nonblocking connect normally reports EINPROGRESS. Its result is learnt by waiting until
    // the socket is writable and then reading SO_ERROR.
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            fail(std::string("connect: ") + std::strerror(errno));
        if (!waitFor(m_fd, POLLOUT, remainingMs(deadline)))
            fail("connect: timed out");
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0)
            fail(std::string("connect: ") + std::strerror(error));
    }

    unsigned char nonce[16];
    std::random_device device;
    for (unsigned char& byte : nonce)
        byte = static_cast<unsigned char>(device());
    // 16 random bytes encode to a 24-character key.
    const std::string key = base64(nonce, sizeof nonce);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key
        + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL makes a closed peer give an EPIPE error instead of a SIGPIPE.
        ssize_t n = send(m_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(m_fd, POLLOUT, remainingMs(deadline)))
                fail("handshake: timed out");
        } else {
            fail(std::string("handshake: ") + std::strerror(errno));
        }
    }

    std::string head;
    std::size_t end;
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
        // Caps an answer whose head never ends at about 64 KiB.
        if (head.size() > 64 * 1024)
            fail("handshake: answer too long");
        if (!waitFor(m_fd, POLLIN, remainingMs(deadline)))
            fail("handshake: no answer in time");
        char chunk[4096];
        ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
        if (n == 0)
            fail("handshake: closed by the peer");
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            fail(std::string("handshake: ") + std::strerror(errno));
        }
        head.append(chunk, static_cast<std::size_t>(n));
    }
    m_in = head.substr(end + 4); // frames sent right after the answer
    head.resize(end);
    // Only the exact status prefix "HTTP/1.1 101" is accepted.
    if (head.compare(0, 12, "HTTP/1.1 101") != 0)
        fail("handshake: refused (" + head.substr(0, head.find("\r\n")) + ")");
    if (headerValue(head, "Sec-WebSocket-Accept") != acceptKeyFor(key))
        fail("handshake: wrong accept key");
}

WebSocket::~WebSocket()
{
    if (m_fd >= 0)
        close(m_fd);
}

void WebSocket::shutdown()
{
    ::shutdown(m_fd, SHUT_RDWR);
}

bool WebSocket::sendText(const std::string& text, int timeoutMs)
{
    return sendFrame(Text, text, timeoutMs);
}

bool WebSocket::sendFrame(int opcode, const std::string& payload, int timeoutMs)
{
    // Keeps frames from several senders from interleaving on the wire, including the pongs that
    // read sends.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    std::string frame;
    frame.reserve(payload.size() + 14);
    // FIN is always set: messages are sent whole, never fragmented.
    frame.push_back(static_cast<char>(0x80 | opcode));
    const std::uint64_t size = payload.size();
    // A length below 126 fits the 7 bits; up to 0xFFFF it follows 126 as 16 bits, and above that
    // it follows 127 as 64 bits, big-endian. For example, 300 bytes give 0xFE, 0x01, 0x2C, where
    // 0x80 is the mask bit.
    if (size < 126) {
        frame.push_back(static_cast<char>(0x80 | size));
    } else if (size <= 0xFFFF) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(size >> 8));
        frame.push_back(static_cast<char>(size & 0xFF));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    // Client frames are masked; the key need not be secret on loopback.
    m_maskSeed = m_maskSeed * 1664525u + 1013904223u;
    const unsigned char mask[4]
        = { static_cast<unsigned char>(m_maskSeed >> 24), static_cast<unsigned char>(m_maskSeed >> 16),
              static_cast<unsigned char>(m_maskSeed >> 8), static_cast<unsigned char>(m_maskSeed) };
    frame.append(reinterpret_cast<const char*>(mask), 4);
    const std::size_t start = frame.size();
    frame.append(payload);
    // i & 3 cycles through the four mask bytes.
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame[start + i] = static_cast<char>(frame[start + i] ^ mask[i & 3]);

    // The timeout covers only the sending. A timeout or a send error gives false.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        ssize_t n = send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(m_fd, POLLOUT, remainingMs(deadline)))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool WebSocket::takeFrame(int& opcode, bool& final, std::string& payload)
{
    // Decodes in place from m_inPos. It returns false and consumes nothing until the whole frame
    // has arrived.
    const std::size_t available = m_in.size() - m_inPos;
    if (available < 2)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(m_in.data() + m_inPos);
    final = (p[0] & 0x80) != 0;
    opcode = p[0] & 0x0F;
    const bool masked = (p[1] & 0x80) != 0;
    std::uint64_t size = p[1] & 0x7F;
    std::size_t header = 2;
    if (size == 126) {
        if (available < 4)
            return false;
        size = (std::uint64_t(p[2]) << 8) | p[3];
        header = 4;
    } else if (size == 127) {
        if (available < 10)
            return false;
        size = 0;
        for (int i = 0; i < 8; ++i)
            size = (size << 8) | p[2 + i];
        header = 10;
    }
    // Checked before the body is awaited, so an oversized announced length ends the read at once
    // instead of being buffered.
    if (size > kMaxMessage)
        throw std::length_error("websocket frame too large");
    const std::size_t maskAt = header;
    if (masked)
        header += 4;
    if (available < header + size) {
        // Reserving for the whole frame keeps the following appends from reallocating again and
        // again.
        m_in.reserve(m_inPos + header + size);
        return false;
    }
    payload.assign(m_in, m_inPos + header, size);
    // The server's frames need no mask, but a masked one is unmasked anyway.
    if (masked)
        for (std::size_t i = 0; i < size; ++i)
            payload[i] = static_cast<char>(payload[i] ^ p[maskAt + (i & 3)]);
    m_inPos += header + size;
    // The buffer is reset once it is all consumed. Otherwise consumed bytes are erased only beyond
    // 1 MiB, so small frames do not move the tail every time.
    if (m_inPos == m_in.size()) {
        m_in.clear();
        m_inPos = 0;
    } else if (m_inPos > 1024 * 1024) {
        m_in.erase(0, m_inPos);
        m_inPos = 0;
    }
    return true;
}

WebSocket::Read WebSocket::read(std::string& message, int timeoutMs, int wakeFd)
{
    // A negative timeout means no deadline: the poll below then waits with -1.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int opcode = 0;
        bool final = false;
        std::string payload;
        try {
            // Buffered frames are handled before any poll, so frames that came with the handshake
            // or with an earlier read are returned without waiting.
            while (takeFrame(opcode, final, payload)) {
                switch (opcode) {
                case Text:
                case Binary:
                case Continuation:
                    // Fragments gather in m_fragments across calls, and their total is capped by
                    // kMaxMessage.
                    if (m_fragments.size() + payload.size() > kMaxMessage)
                        return Read::Closed;
                    m_fragments.append(payload);
                    if (final) {
                        // swap hands the buffer over without copying. The caller's old contents,
                        // now in m_fragments, are cleared.
                        message.swap(m_fragments);
                        m_fragments.clear();
                        return Read::Message;
                    }
                    break;
                case Ping:
                    // Answered at once with the same payload, with up to one second to send it.
                    sendFrame(Pong, payload, 1000);
                    break;
                case Close:
                    return Read::Closed;
                default:
                    break; // pong, or an opcode of no use here
                }
            }
        } catch (const std::length_error&) {
            return Read::Closed;
        }

        pollfd fds[2] = { { m_fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        const int wait = timeoutMs < 0 ? -1 : remainingMs(deadline);
        // With wakeFd negative, only the socket is polled.
        int r = poll(fds, wakeFd >= 0 ? 2 : 1, wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return Read::Closed;
        }
        if (r == 0)
            return Read::Timeout;
        // A wake is reported before socket data. This code does not read the wake descriptor.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN))
            return Read::Woken;
        // POLLHUP and POLLERR also lead to recv, whose 0 or error turns into Closed.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[64 * 1024];
            ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
            if (n == 0)
                return Read::Closed;
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                return Read::Closed;
            }
            m_in.append(chunk, static_cast<std::size_t>(n));
        }
    }
}

bool WebSocket::waitReadable(int wakeFd)
{
    // Blocks with no timeout and consumes nothing. It returns false only when wakeFd is readable.
    pollfd fds[2] = { { m_fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
    for (;;) {
        int r = poll(fds, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && (fds[1].revents & POLLIN))
            return false;
        return true; // readable, closed or failed: a read tells which
    }
}
