#pragma once

#include "platform/win/WindowSystem.h"

class QWidget;

// While it lives, the window calls see the program's own window through Qt:
// its placement is read and set on the widget, so it holds before the
// window is first shown (the window manager places only mapped windows).
// Every other window goes to the window system that was current before.
class OwnWindowPlacement : public WindowSystem {
public:
    explicit OwnWindowPlacement(QWidget* own);
    ~OwnWindowPlacement() override;
    OwnWindowPlacement(const OwnWindowPlacement&) = delete;
    OwnWindowPlacement& operator=(const OwnWindowPlacement&) = delete;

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
    bool isOwn(HWND window) const;

    QWidget* m_own;
    HWND m_ownId;
    WindowSystem& m_previous;
};
