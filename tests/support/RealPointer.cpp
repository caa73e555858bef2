/*
 * Sends fake pointer events to the X server; each move or button event is flushed and then given
 * time to reach the clients.
 */
#include "tests/support/RealPointer.h"

#include "tests/support/Wait.h"

// X11 last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Lets the clients take the event in.
void settle()
{
    // The condition never holds, so this always waits the full 30.
    waitUntil([] { return false; }, 30);
}

} // namespace

RealPointer::RealPointer()
    : m_display(XOpenDisplay(nullptr))
{
}

RealPointer::~RealPointer()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void RealPointer::moveTo(int x, int y)
{
    XTestFakeMotionEvent(m_display, -1, x, y, 0);
    XFlush(m_display);
    settle();
}

void RealPointer::button(bool down)
{
    XTestFakeButtonEvent(m_display, 1, down ? 1 : 0, 0);
    XFlush(m_display);
    settle();
}

void RealPointer::drag(QPoint from, QPoint to)
{
    moveTo(from.x(), from.y());
    button(true);
    for (int step = 1; step <= 10; ++step) {
        // Example: from (0,0) to (100,40), step 5 moves to (50,20), and step 10 lands exactly on
        // `to`.
        QPoint at = from + (to - from) * step / 10;
        moveTo(at.x(), at.y());
    }
    button(false);
}

void RealPointer::click(QPoint at)
{
    moveTo(at.x(), at.y());
    button(true);
    button(false);
}
