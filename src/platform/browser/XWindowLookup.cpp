/*
 * Finds a process's top-level X window by polling the window manager's client list on the default
 * display every 50 ms, until a window whose _NET_WM_PID matches turns up or the deadline passes.
 * longProperty reads a property's 32-bit items and findOnce makes one pass over the list. A
 * do-nothing X error handler stays installed for the whole poll, so a window that vanishes
 * mid-scan does not reach Xlib's default handler, which exits.
 */
#include "platform/browser/XWindowLookup.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The values of a window's property of 32-bit items.
std::vector<unsigned long> longProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(
            display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        // With format 32, Xlib hands back each item as an unsigned long whatever the server's item
        // size, so the buffer is read as such.
        auto* items = reinterpret_cast<unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

HWND findOnce(Display* display, int pid)
{
    Window root = DefaultRootWindow(display);
    Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    for (unsigned long window : longProperty(display, root, clientList, XA_WINDOW)) {
        std::vector<unsigned long> owner = longProperty(display, window, wmPid, XA_CARDINAL);
        if (!owner.empty() && static_cast<int>(owner.front()) == pid)
            return window;
    }
    return 0;
}

} // namespace

HWND FindTopLevelWindowOfProcess(int pid, int timeoutMs)
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return 0;
    auto previous = XSetErrorHandler(ignoreErrors);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    HWND found = 0;
    // findOnce always runs at least once, even when timeoutMs is 0 or negative.
    while ((found = findOnce(display.get(), pid)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XSetErrorHandler(previous);
    return found;
}
