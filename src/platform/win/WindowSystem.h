#pragma once

#include <QString>

#include "platform/win/WinTypes.h"

// The desktop's top-level windows as the window calls of Windows.h see
// them. The real backend talks to the X server (X11WindowSystem); unit tests
// install tests/support/FakeWindowSystem.
//
// Rectangles are the outer (frame) rectangle of a window in root
// coordinates, left/top inclusive, right/bottom exclusive, as the platform's
// placement record holds them.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The top-level window whose title is exactly `title`; 0 when none.
    virtual HWND findByTitle(const QString& title) = 0;
    virtual bool isWindow(HWND window) = 0;
    // "" for a window that does not exist.
    virtual QString title(HWND window) = 0;
    // Activates and raises the window; false when it does not exist.
    virtual bool bringToFront(HWND window) = 0;
    // The active window; 0 when none.
    virtual HWND activeWindow() = 0;
    // The normal (restored) rectangle, also while the window is maximised.
    virtual bool normalRect(HWND window, RECT& rect) = 0;
    // Moves and sizes the window so that its normal rectangle is `rect`.
    virtual bool setNormalRect(HWND window, const RECT& rect) = 0;
    // Takes the Close function away from the window's frame.
    virtual bool removeCloseFunction(HWND window) = 0;
    // The primary screen's work area (without docks and panels).
    virtual RECT workArea() = 0;

    // The backend in use: the one installed by setCurrent, else the X11
    // backend on $DISPLAY, else one that knows no windows.
    static WindowSystem& current();
    // Installs a backend (not owned; nullptr: back to the default).
    static void setCurrent(WindowSystem* system);
    // The backend installed by setCurrent; nullptr when none is.
    static WindowSystem* installed();
    // Closes the default backend's X connection (it is opened again at the
    // next use): before the X server it talks to goes away.
    static void closeDefault();
};
