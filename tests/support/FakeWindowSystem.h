#pragma once

#include <map>

#include <QString>
#include <QStringList>

#include "platform/win/WindowSystem.h"
#include "tests/support/ScopedCurrent.h"

// A window system for unit tests: a table of windows and a log of the calls
// that change something. Installed as the current one while it lives.
class FakeWindowSystem : public WindowSystem {
public:
    struct Window {
        QString title;
        RECT normal; // the normal (restored) rectangle
        bool maximized = false;
        bool closeRemoved = false;
    };

    FakeWindowSystem();
    ~FakeWindowSystem() override;
    FakeWindowSystem(const FakeWindowSystem&) = delete;
    FakeWindowSystem& operator=(const FakeWindowSystem&) = delete;

    HWND addWindow(const QString& title, const RECT& normal);
    void removeWindow(HWND window);
    Window& window(HWND window) { return m_windows.at(window); }
    void setWorkArea(const RECT& area) { m_workArea = area; }

    // "front 0x101", "place 0x101 20,10,220,110", "close-removed 0x101".
    const QStringList& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    HWND findByTitle(const QString& title) override;
    bool isWindow(HWND window) override;
    QString title(HWND window) override;
    bool bringToFront(HWND window) override;
    HWND activeWindow() override { return m_active; }
    bool normalRect(HWND window, RECT& rect) override;
    bool setNormalRect(HWND window, const RECT& rect) override;
    bool removeCloseFunction(HWND window) override;
    RECT workArea() override { return m_workArea; }

private:
    std::map<HWND, Window> m_windows;
    HWND m_next = 0x101;
    HWND m_active = 0;
    RECT m_workArea { 0, 0, 1280, 984 };
    QStringList m_log;
    ScopedCurrent<WindowSystem> m_installed; // last: installed while the rest lives
};
