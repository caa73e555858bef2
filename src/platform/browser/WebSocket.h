#pragma once

#include <mutex>
#include <string>

// A client websocket on loopback TCP with blocking, time-limited reads and
// writes of its own (no I/O thread): the thread that reads is the one that
// asked. Text messages only; pings are answered, fragments joined.
//
// Writes may come from any thread (one at a time). Reads must be made by
// one thread at a time (the caller arranges that); a read may stop at a
// wake signal and the next read, by any thread, goes on where it stopped.
class WebSocket {
public:
    enum class Read {
        Message, // a whole text message
        Timeout, // none within the time limit
        Woken, // the wake descriptor became readable first
        Closed, // the peer closed, or the socket failed
    };

    // Connects to ws://127.0.0.1:port + path and makes the handshake
    // (checking the server's accept key); raises std::runtime_error when
    // that fails or takes longer than timeoutMs.
    WebSocket(int port, const std::string& path, int timeoutMs);
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Sends one text message; false when the socket is gone or the peer
    // takes nothing for timeoutMs.
    bool sendText(const std::string& text, int timeoutMs = 10000);
    // The next message. timeoutMs < 0 waits for ever; wakeFd < 0 is none.
    Read read(std::string& message, int timeoutMs, int wakeFd = -1);
    // Waits (for ever) until the socket has bytes: true, or false when the
    // wake descriptor became readable first. Takes nothing, so it may run
    // beside a read of another thread.
    bool waitReadable(int wakeFd);
    // Bytes taken from the socket and not yet read as messages (for the
    // thread that reads).
    bool hasBuffered() const { return m_inPos < m_in.size(); }
    // Ends the connection: reads and writes in progress or to come fail.
    void shutdown();

private:
    bool sendFrame(int opcode, const std::string& payload, int timeoutMs);
    // One whole frame from the buffer, if there is one.
    bool takeFrame(int& opcode, bool& final, std::string& payload);

    int m_fd = -1;
    std::mutex m_writeMutex;
    std::string m_in; // bytes read, not yet taken
    std::size_t m_inPos = 0; // where the untaken bytes start
    std::string m_fragments; // a message arriving in several frames
    unsigned m_maskSeed;
};
