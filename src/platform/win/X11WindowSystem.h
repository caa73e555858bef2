#pragma once

#include <map>
#include <memory>

#include "platform/win/WindowSystem.h"

struct _XDisplay;

// The window system of an X server with an EWMH window manager, over its
// own Xlib connection:
// - windows: the manager's _NET_CLIENT_LIST, titles from _NET_WM_NAME
//   (UTF-8), else WM_NAME;
// - front: a _NET_ACTIVE_WINDOW request (source: a pager, so the manager
//   does not refuse it for focus stealing) and XRaiseWindow;
// - placement: _NET_MOVERESIZE_WINDOW with static gravity (the client's own
//   position), the frame's _NET_FRAME_EXTENTS added and removed, so the
//   rectangle is the outer one;
// - Close: _MOTIF_WM_HINTS with every function but close.
class X11WindowSystem : public WindowSystem {
public:
    // Connects to `displayName` (nullptr: $DISPLAY).
    explicit X11WindowSystem(const char* displayName = nullptr);
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    bool connected() const { return m_display != nullptr; }

    HWND findByTitle(const QString& title) override;
    bool isWindow(HWND window) override;
    QString title(HWND window) override;
    bool bringToFront(HWND window) override;
    HWND activeWindow() override;
    bool normalRect(HWND window, RECT& rect) override;
    bool setNormalRect(HWND window, const RECT& rect) override;
    bool removeCloseFunction(HWND window) override;
    RECT workArea() override;

private:
    struct Extents {
        long left = 0, right = 0, top = 0, bottom = 0;
    };
    unsigned long atom(const char* name);
    bool exists(HWND window);
    bool managerRunning();
    // In the manager's list of windows.
    bool managed(HWND window);
    bool maximized(HWND window);
    Extents frameExtents(HWND window);
    bool outerRect(HWND window, RECT& rect);
    void sendToRoot(HWND window, unsigned long type, const long (&data)[5]);

    _XDisplay* m_display = nullptr;
    unsigned long m_root = 0;
    // The last normal rectangle seen or set per window: what a maximised
    // window comes back to.
    std::map<HWND, RECT> m_normal;
};
