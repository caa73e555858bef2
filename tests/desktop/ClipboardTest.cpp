// The desktop clipboard as other programs see it: the program's texts are
// answered while the program's own thread is busy (as it is while it waits
// on the office, which asks the clipboard what it holds when it opens a
// window), and what a window copies afterwards is read back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "automation/TSendKeyKio.h"
#include "platform/widgets/QtClipboard.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

// The clipboard's UTF-8 text as read by a program of its own, on its own
// connection; nothing when no answer came within `limit`.
std::optional<std::string> readAsAnotherProgram(std::chrono::milliseconds limit)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "KIOTU_TEST_PASTE", False);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False),
        XInternAtom(display, "UTF8_STRING", False), property, window, CurrentTime);
    XFlush(display);
    std::optional<std::string> text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (bool answered = false; !answered && std::chrono::steady_clock::now() < deadline;) {
        while (!answered && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify)
                continue;
            answered = true;
            text.emplace(); // refused: no text
            if (event.xselection.property == None)
                break;
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                    &format, &count, &after, &data)
                    == Success
                && data) {
                text->assign(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
        }
        pollfd fd { ConnectionNumber(display), POLLIN, 0 };
        ::poll(&fd, 1, 20);
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}

// Reads as another program while this thread does nothing at all for
// longer than the reader waits.
std::optional<std::string> readWhileThisThreadIsBusy()
{
    auto reader
        = std::async(std::launch::async, [] { return readAsAnotherProgram(std::chrono::seconds(2)); });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return reader.get();
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(DesktopSession::current(), nullptr); }
    QtClipboard clipboard;
};

} // namespace

TEST_F(ClipboardTest, TheProgramsTextIsAnsweredWhileItsThreadIsBusy)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        { "a picture's path", "/home/seller/画像/ブルーレイ①.jpg" },
        { "emptied, as the file dialog's copy of an empty field", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(clipboard.text(), QString::fromUtf8(c.text));
        const std::optional<std::string> read = readWhileThisThreadIsBusy();
        ASSERT_TRUE(read.has_value()) << "no answer while the program's thread was busy";
        EXPECT_EQ(*read, c.text);
    }
}

TEST_F(ClipboardTest, WhatAWindowCopiesLaterIsReadBack)
{
    clipboard.setText(QStringLiteral("first"));
    // The seller copies from a field of the program's own window, with the
    // keyboard: the copy goes through Qt.
    QLineEdit field(QStringLiteral("copied in a window"));
    field.setWindowTitle(QStringLiteral("ClipboardTest"));
    field.show();
    field.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return field.hasFocus(); }, 5000));
    field.selectAll();
    TSendKeyKio keys;
    EXPECT_EQ(keys.SendKeys("^c", true, 0), 0);
    // Read at once after the copy: the holder of the program's text may
    // not have heard of its new owner yet.
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->ownsClipboard(); }, 5000));
    EXPECT_EQ(clipboard.text(), QStringLiteral("copied in a window"));
    clipboard.setText(QStringLiteral("again the program's"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("again the program's"));
    EXPECT_EQ(readWhileThisThreadIsBusy(), std::optional<std::string>("again the program's"));
}
