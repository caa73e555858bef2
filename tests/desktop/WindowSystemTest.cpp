/*
 * Checks the window-system calls and the placement methods of IECtrl against a live X server and
 * window manager. The fixture opens its own Xlib connection and reads EWMH root and window
 * properties directly, so each result of the code under test is compared with what the server and
 * manager hold, not with what the code itself reports. showWindow waits until the manager lists
 * the window and has set its frame extents, so tests start from a managed, framed window. The
 * fixture's destructor calls WindowSystem::closeDefault after every test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <QWidget>

#include "automation/IECtrl.h"
#include "platform/win/WindowSystem.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A connection of the test's own, to look at the X server independently
// of the code under test.
struct DisplayCloser {
    // Deleter for the fixture's connection; unique_ptr skips it when XOpenDisplay returned null.
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class WindowSystemTest : public ::testing::Test {
protected:
    // XOpenDisplay(nullptr) opens the display named by the DISPLAY environment variable.
    WindowSystemTest()
        : m_x(XOpenDisplay(nullptr))
    {
    }
    ~WindowSystemTest() override { WindowSystem::closeDefault(); }

    // A framed top-level window, shown and managed.
    std::unique_ptr<QWidget> showWindow(
        const QString& title, const QRect& geometry = QRect(200, 150, 400, 300))
    {
        auto widget = std::make_unique<QWidget>();
        widget->setWindowTitle(title);
        widget->setGeometry(geometry);
        widget->show();
        // EXPECT rather than ASSERT: a window that never becomes managed is reported, but the
        // widget is still returned and the test goes on.
        EXPECT_TRUE(waitUntil([&] { return managed(widget->winId()); }))
            << qPrintable(title) << " never appeared";
        return widget;
    }

    // In the manager's list of windows, with its frame known.
    bool managed(HWND window)
    {
        // A window counts as managed only when it is in _NET_CLIENT_LIST and its
        // _NET_FRAME_EXTENTS holds four values (left, right, top, bottom). Frame-dependent checks
        // such as outer geometry need both.
        auto list = property(DefaultRootWindow(m_x.get()), "_NET_CLIENT_LIST", XA_WINDOW);
        return std::find(list.begin(), list.end(), long(window)) != list.end()
            && property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4;
    }

    std::vector<long> property(HWND window, const char* name, Atom type)
    {
        Atom actualType;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        // Asks for at most 64 longs from offset 0. A missing property, a type mismatch or a failed
        // call leaves data null or count 0, so the result is then empty.
        if (XGetWindowProperty(m_x.get(), window, XInternAtom(m_x.get(), name, False), 0, 64, False, type,
                &actualType, &format, &count, &after, &data)
                == Success
            && data) {
            // Xlib hands back 32-bit properties as an array of long, whatever the width of long,
            // so the cast matches the returned layout.
            auto* items = reinterpret_cast<long*>(data);
            values.assign(items, items + count);
            XFree(data);
        }
        return values;
    }

    HWND activeWindow()
    {
        auto active = property(DefaultRootWindow(m_x.get()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        // 0 stands for "no active window" when the root has no _NET_ACTIVE_WINDOW.
        return active.empty() ? 0 : HWND(active[0]);
    }

    std::unique_ptr<Display, DisplayCloser> m_x;
};

TEST_F(WindowSystemTest, FindsTopLevelWindowsByTheirExactTitle)
{
    ASSERT_NE(DesktopSession::current(), nullptr);
    auto upload = showWindow(QStringLiteral("アップロードするファイルの選択"));
    auto other = showWindow(QStringLiteral("アップロードするファイルの選択 (2)"));

    EXPECT_EQ(FindWindowByTitle(QStringLiteral("アップロードするファイルの選択")), upload->winId());
    // Only the whole title matches. A leading part of it, like a title that is not there, yields
    // 0.
    EXPECT_EQ(FindWindowByTitle(QStringLiteral("アップロード")), 0u); // a part is not the title
    EXPECT_EQ(FindWindowByTitle(QStringLiteral("No such window")), 0u);

    // A client that sets only the old WM_NAME is found too.
    Display* x = m_x.get();
    // A bare Xlib window titled with XStoreName has WM_NAME but no _NET_WM_NAME. The wait is
    // needed because mapping reaches the server and manager asynchronously.
    Window plain = XCreateSimpleWindow(x, DefaultRootWindow(x), 10, 10, 120, 80, 0, 0, 0);
    XStoreName(x, plain, "Plain Xlib window");
    XMapWindow(x, plain);
    XFlush(x);
    EXPECT_TRUE(waitUntil([] { return FindWindowByTitle(QStringLiteral("Plain Xlib window")) != 0; }));
    EXPECT_EQ(FindWindowByTitle(QStringLiteral("Plain Xlib window")), plain);
    XDestroyWindow(x, plain);
    XFlush(x);
    // After XDestroyWindow, IsWindow must turn false once the server has processed the destroy.
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(plain); }));
}

TEST_F(WindowSystemTest, TitleComesAsCp932CutAtWholeCharacters)
{
    auto window = showWindow(QStringLiteral("表示～①"));
    HWND id = window->winId();
    char buffer[64];
    // Four characters, each two bytes in CP932, give 8 bytes, and the count excludes the
    // terminating 0.
    EXPECT_EQ(GetWindowTextA(id, buffer, sizeof buffer), 8);
    EXPECT_EQ(std::string(buffer), "\x95\x5C\x8E\xA6\x81\x60\x87\x40");
    // Room for 4 bytes: two whole characters, then the terminating 0.
    EXPECT_EQ(GetWindowTextA(id, buffer, 6), 4);
    EXPECT_EQ(std::string(buffer), "\x95\x5C\x8E\xA6");
    // A buffer of 2 leaves room for one byte, less than any whole character here, so nothing is
    // copied and the count is 0.
    EXPECT_EQ(GetWindowTextA(id, buffer, 2), 0);
    EXPECT_EQ(GetWindowTextA(0x7fffff, buffer, sizeof buffer), 0);

    EXPECT_TRUE(IsWindow(id));
    window.reset();
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(id); }));
}

TEST_F(WindowSystemTest, SetForegroundWindowActivatesAndRaises)
{
    auto first = showWindow(QStringLiteral("First window"));
    auto second = showWindow(QStringLiteral("Second window"));
    // The order first, second, first also checks raising a window that is already behind another.
    for (QWidget* w : { first.get(), second.get(), first.get() }) {
        SCOPED_TRACE(qPrintable(w->windowTitle()));
        EXPECT_TRUE(SetForegroundWindow(w->winId()));
        EXPECT_TRUE(waitUntil([&] { return activeWindow() == w->winId(); }));
        EXPECT_TRUE(waitUntil([&] { return GetForegroundWindow() == w->winId(); }));
        // _NET_CLIENT_LIST_STACKING runs from bottom to top, so its last entry is the topmost
        // window.
        EXPECT_TRUE(waitUntil([&] { // on top
            auto stacking = property(DefaultRootWindow(m_x.get()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
            return !stacking.empty() && HWND(stacking.back()) == w->winId();
        }));
    }
    EXPECT_FALSE(SetForegroundWindow(0x7fffff));
}

// The rectangle is the outer one (frame included), as the placement record
// holds it, and it stands exactly where it was asked for.
TEST_F(WindowSystemTest, PlacementStandsExactlyWhereAsked)
{
    auto framed = showWindow(QStringLiteral("Framed window"));
    // A frameless window has zero-size frame extents, so its outer rectangle equals its client
    // area. It still has to be managed before placement.
    auto frameless = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    frameless->setWindowTitle(QStringLiteral("Frameless window"));
    frameless->resize(930, 135);
    frameless->show();
    ASSERT_TRUE(waitUntil([&] { return managed(frameless->winId()); }));

    IECtrl browser;
    struct Case {
        QWidget* window;
        int height, width, top, left;
    };
    // Fields follow PlaceWindow's argument order: height, width, top, left. The cases include
    // negative offsets and a frameless window placed at x 889.
    const Case cases[] = {
        { framed.get(), 100, 200, 10, 20 }, // the placement call's own example
        { framed.get(), 600, 800, 0, 0 },
        { framed.get(), 300, 500, -10, -10 },
        { frameless.get(), 135, 930, 889, 0 },
        { frameless.get(), 135, 930, 40, 300 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2,%3 %4x%5")
                         .arg(c.window->windowTitle())
                         .arg(c.left)
                         .arg(c.top)
                         .arg(c.width)
                         .arg(c.height)
                         .toStdString());
        HWND id = c.window->winId();
        EXPECT_TRUE(browser.PlaceWindow(id, c.height, c.width, c.top, c.left));
        int height = 0, width = 0, top = 0, left = 0;
        browser.GetWindowPlace(id, height, width, top, left);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Qt sees the same outer rectangle once the news reaches it.
        const QRect expected(c.left, c.top, c.width, c.height);
        // Qt learns of the new geometry only through later configure events, hence the wait of up
        // to 2000 ms.
        EXPECT_TRUE(waitUntil([&] { return c.window->frameGeometry() == expected; }, 2000))
            << "Qt sees " << c.window->frameGeometry().x() << "," << c.window->frameGeometry().y() << " "
            << c.window->frameGeometry().width() << "x" << c.window->frameGeometry().height();
    }
}

TEST_F(WindowSystemTest, MaximisedWindowReportsItsNormalRectangle)
{
    auto window = showWindow(QStringLiteral("Maximised window"));
    HWND id = window->winId();
    IECtrl browser;
    ASSERT_TRUE(browser.PlaceWindow(id, 300, 400, 100, 150));
    int height = 0, width = 0, top = 0, left = 0;
    // This reading is the normal rectangle: 150,100 with size 400x300.
    browser.GetWindowPlace(id, height, width, top, left);

    window->showMaximized();
    // A frame wider than 1000 is taken as the sign that the maximise has happened.
    ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().width() > 1000; }));
    browser.GetWindowPlace(id, height, width, top, left);
    // GetWindowPlace still returns the normal rectangle recorded before maximising, not the
    // maximised size.
    EXPECT_EQ((std::vector<int> { left, top, width, height }), (std::vector<int> { 150, 100, 400, 300 }));
}

// The functions are listed one by one (the "all but" form is not read by
// every manager). openbox 3.6 reads only the decorations of these hints,
// so the frame's Close stays there; managers that take the functions
// (KWin, Mutter, xfwm4) drop it.
TEST_F(WindowSystemTest, RemoveCloseMenuTakesOnlyCloseAway)
{
    auto window = showWindow(QStringLiteral("Browser window"));
    HWND id = window->winId();
    Atom hintsAtom = XInternAtom(m_x.get(), "_MOTIF_WM_HINTS", False);
    // _MOTIF_WM_HINTS holds five longs: flags, functions, decorations, input mode, status. Index 2
    // is the decorations, and 0 is used when the property is absent or malformed.
    const long decorationsBefore = [&] {
        auto old = property(id, "_MOTIF_WM_HINTS", hintsAtom);
        return old.size() == 5 ? old[2] : 0;
    }();

    RemoveCloseMenu(id);
    std::vector<long> hints = property(id, "_MOTIF_WM_HINTS", hintsAtom);
    ASSERT_EQ(hints.size(), 5u);
    // Bit 1 of the flags marks the functions field as valid.
    EXPECT_TRUE(hints[0] & 1); // the functions are given
    // 2|4|8|16 = 30: bit 1 ("all") and bit 32 (close) are both absent.
    EXPECT_EQ(hints[1], 2 | 4 | 8 | 16); // resize, move, minimise, maximise; no close, no "all"
    // The decorations must stay as they were, so only the functions change.
    EXPECT_EQ(hints[2], decorationsBefore);
    EXPECT_TRUE(IsWindow(id)); // the window itself is left alone
    EXPECT_EQ(FindWindowByTitle(QStringLiteral("Browser window")), id);
}

TEST_F(WindowSystemTest, WorkAreaIsTheManagersOne)
{
    RECT area;
    // The RECT from SPI_GETWORKAREA has exclusive right and bottom edges. Its width is right minus
    // left, compared with the x, y, width and height that start _NET_WORKAREA.
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    auto work = property(DefaultRootWindow(m_x.get()), "_NET_WORKAREA", XA_CARDINAL);
    ASSERT_GE(work.size(), 4u);
    EXPECT_EQ(area.left, work[0]);
    EXPECT_EQ(area.top, work[1]);
    EXPECT_EQ(area.right - area.left, work[2]);
    EXPECT_EQ(area.bottom - area.top, work[3]);
    EXPECT_GT(area.bottom, 0);
    EXPECT_FALSE(SystemParametersInfoA(0x0029, 0, &area, 0));
}

} // namespace
