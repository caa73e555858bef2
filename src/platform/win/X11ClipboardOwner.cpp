/*
 * Holds the X CLIPBOARD with text, on an X connection and a hidden window of its own, and serves
 * it from a background thread. offer stores the text as UTF-8, counts the offer, writes to a wake
 * pipe and waits until the thread reports the clipboard taken. The thread timestamps each take
 * through a property change on its window and answers other clients' selection requests with the
 * stored text. It also marks the clipboard lost when another client takes it. State both threads
 * touch is kept under m_mutex, and m_changed signals each finished take.
 */
#include "platform/win/X11ClipboardOwner.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace {

// How long an offer waits for the thread to have taken the clipboard.
constexpr auto OfferLimit = std::chrono::seconds(2);

// xcb hands out replies and events allocated with malloc; Reply frees them with free when it goes
// out of scope.
template <typename T> struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    // A failed intern gives XCB_ATOM_NONE instead of an error.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

struct X11ClipboardOwner::Atoms {
    xcb_atom_t clipboard;
    xcb_atom_t targets;
    xcb_atom_t timestamp;
    xcb_atom_t utf8;
    xcb_atom_t text;
    xcb_atom_t stamp; // a property of our own window, touched to learn the server's time
};

X11ClipboardOwner::X11ClipboardOwner(const char* displayName)
{
    xcb_connection_t* connection = xcb_connect(displayName, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    int pipeEnds[2];
    // Non-blocking ends let wake never stall the caller and let run drain the pipe until it is
    // empty.
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        xcb_disconnect(connection);
        return;
    }
    // m_connection is set only once both the connection and the pipe exist; offer and the
    // destructor treat a null connection as no clipboard at all.
    m_connection = connection;
    m_wakeRead = pipeEnds[0];
    m_wakeWrite = pipeEnds[1];
    m_atoms = std::make_unique<Atoms>(Atoms {
        intern(connection, "CLIPBOARD"),
        intern(connection, "TARGETS"),
        intern(connection, "TIMESTAMP"),
        intern(connection, "UTF8_STRING"),
        intern(connection, "TEXT"),
        intern(connection, "KIOTU_CLIPBOARD_TIME"),
    });
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    m_window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A 1x1 input-only window that is never mapped: it only owns the selection and receives
    // PropertyNotify for the time stamp.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -10, -10, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection);
    // The thread starts last, after every member it reads has been set.
    m_thread = std::thread([this] { run(); });
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    if (!m_connection)
        return;
    {
        // m_stop is read by run under the same mutex, so it is written under it too.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // The wake byte makes the thread's poll return so that it sees m_stop; join then waits for it
    // to leave run.
    wake();
    m_thread.join();
    xcb_destroy_window(m_connection, m_window);
    xcb_disconnect(m_connection); // the server lets go of the clipboard with it
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

bool X11ClipboardOwner::offer(const QString& text)
{
    if (!m_connection)
        return false;
    QByteArray utf8 = text.toUtf8();
    // One ChangeProperty request carries the whole text, with room for its
    // header; longer texts would need the incremental protocol.
    const std::size_t room = std::size_t(xcb_get_maximum_request_length(m_connection)) * 4 - 64;
    if (std::size_t(utf8.size()) > room)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_utf8 = std::move(utf8);
    // Each offer gets a sequence number. If several offers arrive before the thread runs, one take
    // covers them all, and every waiter sees m_taken at or past its number.
    const std::uint64_t mine = ++m_offers;
    // The mutex is released before waking, so the thread can take it at once, and is taken again
    // for the wait.
    lock.unlock();
    wake();
    lock.lock();
    const bool taken = m_changed.wait_for(lock, OfferLimit, [&] { return m_taken >= mine; });
    // After two seconds without a take this returns false. It is also false when the take did not
    // win ownership or the connection broke.
    return taken && m_owned;
}

std::optional<QString> X11ClipboardOwner::text() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_owned)
            return std::nullopt;
    }
    // The thread hears of a new owner a moment after the server has made
    // it one: the server is asked, so that a copy made just now is read
    // and not the text it replaced.
    auto cookie = xcb_get_selection_owner(m_connection, m_atoms->clipboard);
    // This round trip runs on the caller's thread on the shared connection; a copy made elsewhere
    // just now shows up here as another owner.
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, cookie, nullptr));
    if (!owner || owner->owner != m_window)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_owned)
        return std::nullopt;
    return QString::fromUtf8(m_utf8);
}

void X11ClipboardOwner::wake()
{
    const char byte = 1;
    // The result is ignored: a full pipe already holds bytes that will wake the thread.
    [[maybe_unused]] ssize_t written = ::write(m_wakeWrite, &byte, 1);
}

void X11ClipboardOwner::run()
{
    pollfd fds[2] = { { xcb_get_file_descriptor(m_connection), POLLIN, 0 }, { m_wakeRead, POLLIN, 0 } };
    for (;;) {
        std::uint64_t offers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            offers = m_offers;
        }
        // A new offer makes the thread take the clipboard again, with a fresh server time, even
        // while it still owns it; this lets the new text's time stamp replace the old.
        if (offers != m_taken) {
            takeClipboard(serverTime());
            std::lock_guard<std::mutex> lock(m_mutex);
            m_taken = offers;
            m_changed.notify_all();
        }
        // Events read along with a reply wait in xcb's queue: handle them
        // before sleeping on the socket.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            answer(event);
            std::free(event);
        }
        xcb_flush(m_connection);
        // A broken connection ends the thread; m_taken is set to m_offers so that every offer
        // still waiting returns at once and sees m_owned false.
        if (xcb_connection_has_error(m_connection)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_owned = false;
            m_taken = m_offers;
            m_changed.notify_all();
            return;
        }
        ::poll(fds, 2, -1);
        char drained[64];
        // The pipe is non-blocking, so this stops once it is empty instead of hanging.
        while (::read(m_wakeRead, drained, sizeof drained) > 0) { }
    }
}

// The server's time now, from the notice of a change to our own window's
// property; requests that arrive meanwhile are answered.
std::uint32_t X11ClipboardOwner::serverTime()
{
    xcb_change_property(
        m_connection, XCB_PROP_MODE_APPEND, m_window, m_atoms->stamp, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
        std::unique_ptr<xcb_generic_event_t, FreeDeleter<xcb_generic_event_t>> owned(event);
        // The mask clears the bit the server sets on events that other clients sent.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* notice = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notice->window == m_window && notice->atom == m_atoms->stamp)
                return notice->time;
        }
        answer(event);
    }
    // xcb_wait_for_event gives null only when the connection failed; run then sees the error and
    // stops.
    return XCB_CURRENT_TIME; // the connection broke
}

void X11ClipboardOwner::takeClipboard(std::uint32_t time)
{
    // A real time stamp, not CurrentTime, lets answer refuse requests older than the take.
    xcb_set_selection_owner(m_connection, m_window, m_atoms->clipboard, time);
    auto cookie = xcb_get_selection_owner(m_connection, m_atoms->clipboard);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, cookie, nullptr));
    std::lock_guard<std::mutex> lock(m_mutex);
    // The server ignores a set whose time is older than the current owner's, so ownership is read
    // back rather than assumed.
    m_owned = owner && owner->owner == m_window;
    m_ownedSince = time;
}

void X11ClipboardOwner::answer(const void* received)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(received);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_CLEAR) {
        const auto* clear = static_cast<const xcb_selection_clear_event_t*>(received);
        if (clear->selection == m_atoms->clipboard) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Another client took the clipboard; later requests are refused, and text returns
            // nothing.
            m_owned = false;
        }
        return;
    }
    if (type != XCB_SELECTION_REQUEST)
        return; // errors of requests to windows that went away, and the like
    const auto* request = static_cast<const xcb_selection_request_event_t*>(received);
    // An obsolete client names no property: the answer goes into the target.
    const xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
    bool answered = false;
    QByteArray utf8;
    bool owned;
    // The state is copied under the lock, so the replies below go out without holding it.
    std::uint32_t since;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        owned = m_owned;
        since = m_ownedSince;
        utf8 = m_utf8;
    }
    // Requests stamped before ownership was taken are refused. With ownership since 5000, a
    // request at 4990 gets property NONE, while CurrentTime is always accepted.
    const bool inTime = request->time == XCB_CURRENT_TIME || request->time >= since;
    if (owned && inTime && request->selection == m_atoms->clipboard) {
        const xcb_window_t to = request->requestor;
        if (request->target == m_atoms->targets) {
            // TARGETS lists every form this owner can answer, itself included.
            const xcb_atom_t targets[]
                = { m_atoms->targets, m_atoms->timestamp, m_atoms->utf8, m_atoms->text, XCB_ATOM_STRING };
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, to, property, XCB_ATOM_ATOM, 32,
                sizeof targets / sizeof targets[0], targets);
            answered = true;
        } else if (request->target == m_atoms->timestamp) {
            xcb_change_property(
                m_connection, XCB_PROP_MODE_REPLACE, to, property, XCB_ATOM_INTEGER, 32, 1, &since);
            answered = true;
        } else if (request->target == m_atoms->utf8 || request->target == m_atoms->text) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, to, property, m_atoms->utf8, 8,
                static_cast<uint32_t>(utf8.size()), utf8.constData());
            answered = true;
        } else if (request->target == XCB_ATOM_STRING) {
            // STRING is Latin-1 by the X conventions, so the UTF-8 text is converted for that
            // target.
            const QByteArray latin1 = QString::fromUtf8(utf8).toLatin1();
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, to, property, XCB_ATOM_STRING, 8,
                static_cast<uint32_t>(latin1.size()), latin1.constData());
            answered = true;
        }
    }
    // The notice is 32 bytes on the wire, as every event.
    char notice[32] = {};
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(notice);
    notify->response_type = XCB_SELECTION_NOTIFY;
    notify->time = request->time;
    notify->requestor = request->requestor;
    notify->selection = request->selection;
    notify->target = request->target;
    // Property NONE tells the requestor the conversion was refused; every request gets a notice,
    // so no client waits forever.
    notify->property = answered ? property : xcb_atom_t(XCB_ATOM_NONE);
    // Event mask 0 sends the notice to the client that created the requestor window.
    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, notice);
    xcb_flush(m_connection);
}
