#include "platform/win/X11WindowSystem.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Catches the errors of the calls made while it lives (a window may vanish
// between two calls), instead of Xlib's default handler ending the process.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display)
        : m_display(display)
    {
        XSync(m_display, False);
        s_failed = false;
        m_previous = XSetErrorHandler(&XErrorTrap::handle);
    }
    ~XErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    bool failed()
    {
        XSync(m_display, False);
        return s_failed;
    }

private:
    static int handle(Display*, XErrorEvent*)
    {
        s_failed = true;
        return 0;
    }

    static inline bool s_failed = false;
    Display* m_display;
    XErrorHandler m_previous;
};

// One window property, freed on every way out.
class Property {
public:
    Property(Display* display, Window window, Atom name, Atom type, long maxLongs = 1 << 16)
    {
        int format = 0;
        unsigned long after = 0;
        Atom actualType = None;
        if (XGetWindowProperty(display, window, name, 0, maxLongs, False, type, &actualType, &format,
                &m_count, &after, &m_data)
                != Success
            || actualType == None || (type != AnyPropertyType && actualType != type)) {
            free();
        }
        m_format = format;
    }
    ~Property() { free(); }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    bool valid() const { return m_data != nullptr; }
    unsigned long count() const { return m_count; }
    // 32-bit items come as longs from Xlib.
    long item(unsigned long i) const { return reinterpret_cast<const long*>(m_data)[i]; }
    QByteArray bytes() const
    {
        return valid() && m_format == 8 ? QByteArray(reinterpret_cast<const char*>(m_data), int(m_count))
                                        : QByteArray();
    }

private:
    void free()
    {
        if (m_data)
            XFree(m_data);
        m_data = nullptr;
        m_count = 0;
    }

    unsigned char* m_data = nullptr;
    unsigned long m_count = 0;
    int m_format = 0;
};

constexpr long kSourcePager = 2; // requests from a pager are never refused
constexpr long kStaticGravity = 10;
constexpr long kMoveResizeXYWH = (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11);

constexpr long kMwmHintsFunctions = 1L << 0;
constexpr long kMwmFuncResize = 1L << 1;
constexpr long kMwmFuncMove = 1L << 2;
constexpr long kMwmFuncMinimize = 1L << 3;
constexpr long kMwmFuncMaximize = 1L << 4;

bool sameRect(const RECT& a, const RECT& b)
{
    return a == b;
}

} // namespace

X11WindowSystem::X11WindowSystem(const char* displayName)
    : m_display(XOpenDisplay(displayName))
{
    if (m_display)
        m_root = DefaultRootWindow(m_display);
}

X11WindowSystem::~X11WindowSystem()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long X11WindowSystem::atom(const char* name)
{
    return XInternAtom(m_display, name, False);
}

bool X11WindowSystem::exists(HWND window)
{
    if (!m_display || window == 0)
        return false;
    XErrorTrap trap(m_display);
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(m_display, window, &attributes);
    return !trap.failed() && ok != 0;
}

HWND X11WindowSystem::findByTitle(const QString& wanted)
{
    if (!m_display)
        return 0;
    std::vector<HWND> windows;
    {
        Property list(m_display, m_root, atom("_NET_CLIENT_LIST"), XA_WINDOW);
        for (unsigned long i = 0; i < list.count(); ++i)
            windows.push_back(static_cast<HWND>(list.item(i)));
    }
    if (!managerRunning()) {
        // Without a manager the root's children are the top-level windows.
        // (With one, a window that is not in its list yet is not taken up
        // yet either, and its place cannot be set.)
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                windows.push_back(children[i]);
            if (children)
                XFree(children);
        }
    }
    for (HWND window : windows) {
        if (title(window) == wanted)
            return window;
    }
    return 0;
}

bool X11WindowSystem::managerRunning()
{
    Property check(m_display, m_root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    return check.valid() && check.count() > 0;
}

bool X11WindowSystem::managed(HWND window)
{
    Property list(m_display, m_root, atom("_NET_CLIENT_LIST"), XA_WINDOW);
    for (unsigned long i = 0; i < list.count(); ++i) {
        if (static_cast<HWND>(list.item(i)) == window)
            return true;
    }
    return false;
}

bool X11WindowSystem::isWindow(HWND window)
{
    return exists(window);
}

QString X11WindowSystem::title(HWND window)
{
    if (!exists(window))
        return QString();
    XErrorTrap trap(m_display);
    {
        Property name(m_display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        if (name.valid())
            return QString::fromUtf8(name.bytes());
    }
    XTextProperty text {};
    if (!XGetWMName(m_display, window, &text) || !text.value)
        return QString();
    QString result;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(m_display, &text, &list, &count) >= Success && count > 0 && list) {
        result = QString::fromUtf8(list[0]);
    } else {
        result = QString::fromLatin1(reinterpret_cast<const char*>(text.value), int(text.nitems));
    }
    if (list)
        XFreeStringList(list);
    XFree(text.value);
    return result;
}

void X11WindowSystem::sendToRoot(HWND window, unsigned long type, const long (&data)[5])
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool X11WindowSystem::bringToFront(HWND window)
{
    if (!exists(window))
        return false;
    XErrorTrap trap(m_display);
    sendToRoot(window, atom("_NET_ACTIVE_WINDOW"), { kSourcePager, CurrentTime, 0, 0, 0 });
    XRaiseWindow(m_display, window);
    XFlush(m_display);
    return !trap.failed();
}

HWND X11WindowSystem::activeWindow()
{
    if (!m_display)
        return 0;
    Property active(m_display, m_root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    return active.valid() && active.count() > 0 ? static_cast<HWND>(active.item(0)) : 0;
}

bool X11WindowSystem::maximized(HWND window)
{
    Property state(m_display, window, atom("_NET_WM_STATE"), XA_ATOM);
    bool vertical = false, horizontal = false;
    const long vert = long(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
    const long horz = long(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    for (unsigned long i = 0; i < state.count(); ++i) {
        vertical = vertical || state.item(i) == vert;
        horizontal = horizontal || state.item(i) == horz;
    }
    return vertical && horizontal;
}

X11WindowSystem::Extents X11WindowSystem::frameExtents(HWND window)
{
    Extents extents;
    const Atom name = atom("_NET_FRAME_EXTENTS");
    // A window the manager has only just taken up may not have them yet:
    // ask, and wait a little.
    for (int attempt = 0; attempt < 50; ++attempt) {
        Property frame(m_display, window, name, XA_CARDINAL);
        if (frame.count() >= 4) {
            extents.left = frame.item(0);
            extents.right = frame.item(1);
            extents.top = frame.item(2);
            extents.bottom = frame.item(3);
            return extents;
        }
        if (attempt == 0) {
            if (!managed(window))
                return extents;
            sendToRoot(window, atom("_NET_REQUEST_FRAME_EXTENTS"), { 0, 0, 0, 0, 0 });
            XFlush(m_display);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return extents;
}

bool X11WindowSystem::outerRect(HWND window, RECT& rect)
{
    XErrorTrap trap(m_display);
    Window rootReturn, child;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(m_display, window, &rootReturn, &x, &y, &width, &height, &border, &depth)
        || !XTranslateCoordinates(m_display, window, m_root, 0, 0, &rootX, &rootY, &child) || trap.failed())
        return false;
    Extents frame = frameExtents(window);
    rect.left = rootX - frame.left;
    rect.top = rootY - frame.top;
    rect.right = rootX + long(width) + frame.right;
    rect.bottom = rootY + long(height) + frame.bottom;
    return true;
}

bool X11WindowSystem::normalRect(HWND window, RECT& rect)
{
    if (!exists(window))
        return false;
    if (maximized(window)) {
        auto known = m_normal.find(window);
        if (known != m_normal.end()) {
            rect = known->second;
            return true;
        }
        return outerRect(window, rect);
    }
    if (!outerRect(window, rect))
        return false;
    m_normal[window] = rect;
    return true;
}

bool X11WindowSystem::setNormalRect(HWND window, const RECT& rect)
{
    if (!exists(window) || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    m_normal[window] = rect;
    if (maximized(window))
        return true; // it comes back to the rectangle when restored
    Extents frame = frameExtents(window);
    // The protocol's coordinates and sizes are 16-bit: larger ones are
    // taken as the largest there are, never cut to their low bits.
    auto coordinate = [](long v) { return std::clamp(v, -32768L, 32767L); };
    auto size = [](long v) { return std::clamp(v, 1L, 32767L); };
    long x = coordinate(rect.left + frame.left);
    long y = coordinate(rect.top + frame.top);
    long width = size(rect.right - rect.left - frame.left - frame.right);
    long height = size(rect.bottom - rect.top - frame.top - frame.bottom);
    {
        XErrorTrap trap(m_display);
        if (managed(window)) {
            sendToRoot(window, atom("_NET_MOVERESIZE_WINDOW"),
                { kStaticGravity | kMoveResizeXYWH | (kSourcePager << 12), x, y, width, height });
        } else {
            // Not taken up by a manager (yet): the window is moved itself.
            XMoveResizeWindow(m_display, window, int(x), int(y), unsigned(width), unsigned(height));
        }
        XFlush(m_display);
        if (trap.failed())
            return false;
    }
    // The manager moves the window asynchronously; the call returns once it
    // stands there, as the platform's call does (or after a short while,
    // when the manager keeps it elsewhere, e.g. for a minimum size).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    RECT now;
    while (std::chrono::steady_clock::now() < deadline) {
        if (outerRect(window, now) && sameRect(now, rect))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool X11WindowSystem::removeCloseFunction(HWND window)
{
    if (!exists(window))
        return false;
    XErrorTrap trap(m_display);
    Atom hintsAtom = atom("_MOTIF_WM_HINTS");
    long hints[5] = { 0, 0, 0, 0, 0 };
    {
        Property old(m_display, window, hintsAtom, hintsAtom, 5);
        for (unsigned long i = 0; i < old.count() && i < 5; ++i)
            hints[i] = old.item(i);
    }
    // The functions are listed one by one (the "all but" form is not
    // understood by every manager).
    hints[0] |= kMwmHintsFunctions;
    hints[1] = kMwmFuncResize | kMwmFuncMove | kMwmFuncMinimize | kMwmFuncMaximize;
    XChangeProperty(m_display, window, hintsAtom, hintsAtom, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(m_display);
    return !trap.failed();
}

RECT X11WindowSystem::workArea()
{
    RECT area;
    if (!m_display)
        return area;
    Property desktop(m_display, m_root, atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL);
    unsigned long index = desktop.count() > 0 ? static_cast<unsigned long>(desktop.item(0)) : 0;
    Property work(m_display, m_root, atom("_NET_WORKAREA"), XA_CARDINAL);
    if (work.count() >= 4 * (index + 1)) {
        area.left = work.item(4 * index);
        area.top = work.item(4 * index + 1);
        area.right = area.left + work.item(4 * index + 2);
        area.bottom = area.top + work.item(4 * index + 3);
        return area;
    }
    int screen = DefaultScreen(m_display);
    area.right = DisplayWidth(m_display, screen);
    area.bottom = DisplayHeight(m_display, screen);
    return area;
}
