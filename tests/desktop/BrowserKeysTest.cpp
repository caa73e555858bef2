// The key strings the program sends to the browser, in headed Chromium on
// the test desktop: the arrows move a focused list, space checks a focused
// radio button, Ctrl+V pastes the clipboard and Ctrl+F4 closes the tab.
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "automation/TSendKeyKio.h"
#include "platform/win/XTestKeySink.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

namespace {

// Holds the clipboard text on a connection and thread of its own, as
// another program would: this thread may be blocked in a browser call
// while the browser asks for the clipboard.
class ClipboardOwner {
public:
    // Opens a connection of its own, so the selection requests from the browser are read on this
    // object's thread and not on the test's. The window, the atoms and the ownership are all set
    // up before the serving thread starts, because serve and answer read them without locking.
    explicit ClipboardOwner(const std::string& text)
        : m_text(text)
        , m_display(XOpenDisplay(nullptr))
    {
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_targets = XInternAtom(m_display, "TARGETS", False);
        m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        // The sync makes the server record this window as the CLIPBOARD owner before owns() is
        // checked or the browser asks for a paste.
        XSync(m_display, False);
        m_thread = std::thread([this] { serve(); });
    }
    ~ClipboardOwner()
    {
        // serve checks the flag at least every 20 ms, so the join returns shortly after. The
        // window and the connection are closed only after the join, because the thread uses both
        // until then.
        m_stop = true;
        m_thread.join();
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    // Asks the server for the current owner, so this returns false once any other client has taken
    // CLIPBOARD.
    bool owns() { return XGetSelectionOwner(m_display, m_clipboard) == m_window; }

private:
    void serve()
    {
        // The poll is limited to 20 ms, so the loop wakes to check m_stop even when no event
        // arrives.
        pollfd readable { ConnectionNumber(m_display), POLLIN, 0 };
        while (!m_stop) {
            // XPending is checked first because Xlib may already hold queued events that a poll on
            // the socket would not report.
            if (!XPending(m_display)) {
                poll(&readable, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == SelectionRequest)
                answer(event.xselectionrequest);
        }
    }

    // Builds the SelectionNotify reply from the request's own fields. A request with no property
    // gets the target atom as its property. TARGETS is answered with three atoms in 32-bit format.
    // UTF8_STRING and STRING get the text's bytes in 8-bit format, typed as the requested target.
    // Any other target is refused by replying with property None.
    void answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property == None ? request.target : request.property;
        if (request.target == m_targets) {
            Atom targets[] = { m_targets, m_utf8, XA_STRING };
            XChangeProperty(m_display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<unsigned char*>(targets), 3);
        } else if (request.target == m_utf8 || request.target == XA_STRING) {
            XChangeProperty(m_display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(m_text.data()), static_cast<int>(m_text.size()));
        } else {
            reply.property = None;
        }
        // With event mask 0, the reply goes to the client that created the requestor window. The
        // flush sends it at once instead of leaving it in the buffer.
        XSendEvent(m_display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(m_display);
    }

    std::string m_text;
    Display* m_display;
    Window m_window = 0;
    Atom m_clipboard = 0;
    Atom m_targets = 0;
    Atom m_utf8 = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// waitpid with WNOHANG reaps the pid if it is an exited child of this process. Otherwise it
// returns 0 or -1, and kill with signal 0 only probes for the process. ESRCH means no such process
// is left.
bool ProcessEnded(int pid)
{
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
        return true;
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Builds a list of 20 options with item 10 selected, a pair of radio buttons with the first one
// checked, and an empty text field. The tests' expected values start from these states.
SiteResponse KeysPage(const SiteRequest&)
{
    std::string options;
    for (int i = 0; i < 20; ++i)
        options += "<option value=\"" + std::to_string(i) + "\"" + (i == 10 ? " selected" : "") + ">item "
            + std::to_string(i) + "</option>";
    SiteResponse response;
    response.body = "<!DOCTYPE html><html><head><title>keys</title></head><body>"
                    "<form><select id=\"list\">"
        + options
        + "</select>"
          "<input type=\"radio\" name=\"mode\" id=\"first\" checked>"
          "<input type=\"radio\" name=\"mode\" id=\"second\">"
          "<input type=\"text\" id=\"field\" value=\"\"></form></body></html>";
    return response;
}

class BrowserKeysTest : public ::testing::Test {
protected:
    // A desktop session is required. The page is registered with the site before the browser
    // starts. The browser is then navigated, and setup waits until it is no longer Busy and the
    // document reports complete.
    void SetUp() override
    {
        desktop = DesktopSession::current();
        ASSERT_NE(desktop, nullptr);
        BrowserSession::Options options;
        options.display = BrowserOptions::Display::Headed;
        session = std::make_unique<BrowserSession>(options);
        session->site().addPage("GET", "/keys", KeysPage);
        browser = session->startBrowser();
        browser.OleProcedure("Navigate2", Variant::FromUtf8(session->site().siteUrl("/keys")));
        ASSERT_TRUE(waitUntil([this] {
            return !browser.OlePropertyGet("Busy").ToBool()
                && browser.OlePropertyGet("Document").OlePropertyGet("ReadyState").ToString() == "complete";
        }));
    }

    void TearDown() override
    {
        // The browser reference is released before the session that started it is destroyed.
        browser = Variant();
        session.reset();
    }

    Variant Element(const char* id)
    {
        return browser.OlePropertyGet("Document").OleFunction("getElementById", QString::fromLatin1(id));
    }

    // Focuses the element (which brings the page to the front) and waits
    // until the browser window has the keyboard.
    void Focus(const char* id)
    {
        Element(id).OleProcedure("focus");
        // The browser's HWND property is compared with the X input focus window, so both are read
        // as the same window number.
        const auto window = static_cast<unsigned long>(browser.OlePropertyGet("HWND").ToInt());
        ASSERT_TRUE(waitUntil([&] { return desktop->inputFocus() == window; }))
            << "focus " << desktop->inputFocus() << " browser " << window;
        // The X server gives the window the focus before the browser has
        // taken it in: keys sent in between are lost. The page knows once
        // its document has the focus and the element is the active one.
        ASSERT_TRUE(waitUntil([&] {
            Variant document = browser.OlePropertyGet("Document");
            return document.OleFunction("hasFocus").ToBool()
                && document.OlePropertyGet("activeElement").OlePropertyGet("id").ToUtf8() == id;
        })) << "the page never took the focus";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // Each key string must return 0 and must produce its effect on the page. After that, the XTest
    // sink is synced so that every event has reached the server. Then no modifier or key may
    // remain down, so a string that leaves Ctrl pressed fails here even if its effect arrived.
    void Send(const std::string& keys, bool pump, const std::function<bool()>& arrived)
    {
        EXPECT_EQ(sender.SendKeys(keys, pump, 0), 0);
        EXPECT_TRUE(waitUntil(arrived)) << "keys '" << keys << "'";
        // Only an XTestKeySink can be synced here; any other current sink fails the assertion.
        auto* display = dynamic_cast<XTestKeySink*>(&KeySink::current());
        ASSERT_NE(display, nullptr);
        display->sync();
        EXPECT_EQ(desktop->modifiersDown(), 0u) << "keys '" << keys << "'";
        EXPECT_TRUE(desktop->keysDown().empty()) << "keys '" << keys << "'";
    }

    DesktopSession* desktop = nullptr;
    std::unique_ptr<BrowserSession> session;
    Variant browser;
    TSendKeyKio sender;
};

TEST_F(BrowserKeysTest, ArrowsMoveAFocusedList)
{
    Focus("list");
    // The selection starts at index 10, so UP 8 gives 10 − 8 = 2, and DOWN 3 then gives 2 + 3 = 5.
    Send("{UP 8}", true, [&] { return Element("list").OlePropertyGet("selectedIndex").ToInt() == 2; });
    Send("{DOWN 3}", true, [&] { return Element("list").OlePropertyGet("selectedIndex").ToInt() == 5; });
    EXPECT_EQ(Element("list").OlePropertyGet("selectedIndex").ToInt(), 5);
}

TEST_F(BrowserKeysTest, SpaceChecksAFocusedRadioButton)
{
    Focus("second");
    Send(" ", true, [&] { return Element("second").OlePropertyGet("checked").ToBool(); });
    EXPECT_TRUE(Element("second").OlePropertyGet("checked").ToBool());
    // Checking the second radio button of the group unchecks the first one.
    EXPECT_FALSE(Element("first").OlePropertyGet("checked").ToBool());
}

TEST_F(BrowserKeysTest, ControlVPastesTheClipboard)
{
    // The owner is created before the field is focused, so it already holds the clipboard when
    // Ctrl+V arrives. Its own thread answers the browser while this thread waits in browser calls.
    ClipboardOwner clipboard("/home/seller/pictures/1.jpg");
    ASSERT_TRUE(clipboard.owns());
    Focus("field");
    Send("^v", true,
        [&] { return Element("field").OlePropertyGet("value").ToString() == "/home/seller/pictures/1.jpg"; });
}

TEST_F(BrowserKeysTest, ControlF4ClosesTheTab)
{
    Focus("field");
    // Exactly one browser process must exist, so its end can only come from closing this tab.
    ASSERT_EQ(session->browserPids().size(), 1u);
    const int pid = session->browserPids().front();
    // the last tab: closing it ends the browser
    Send("^{F4}", false, [&] { return ProcessEnded(pid); });
}

} // namespace
