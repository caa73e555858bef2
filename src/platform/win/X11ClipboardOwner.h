#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QString>

struct xcb_connection_t;

// Holds the desktop clipboard (the CLIPBOARD selection) with a text, on a
// thread and an X connection of its own. Other programs that read the
// clipboard are answered at once, even while the program's own thread is
// busy: an office that asks what the clipboard holds while the program
// waits on that very office would otherwise wait for the program, and the
// program for the office, until one of them gives up.
//
// Offers TARGETS, TIMESTAMP, UTF8_STRING, TEXT and STRING (Latin-1); a
// text too long for one reply is not offered (offer() returns false).
class X11ClipboardOwner {
public:
    // Connects to `displayName` (nullptr: $DISPLAY).
    explicit X11ClipboardOwner(const char* displayName = nullptr);
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    bool connected() const { return m_connection != nullptr; }

    // Takes the clipboard with `text`; true once the server has made this
    // owner the clipboard's.
    bool offer(const QString& text);
    // The text offered last while the clipboard is still this owner's;
    // nothing once another program (or window) has taken it (asks the
    // server: one round trip).
    std::optional<QString> text() const;

private:
    struct Atoms;

    void run();
    void takeClipboard(std::uint32_t time);
    void answer(const void* request);
    std::uint32_t serverTime();
    void wake();

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::unique_ptr<Atoms> m_atoms;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_utf8;
    bool m_owned = false;
    std::uint32_t m_ownedSince = 0;
    std::uint64_t m_offers = 0; // offers asked for
    std::uint64_t m_taken = 0; // offers the thread has carried out
    bool m_stop = false;
    std::thread m_thread;
};
