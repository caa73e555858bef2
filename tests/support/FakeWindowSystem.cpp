/*
 * Keeps fake windows in a table keyed by handle, each with its title, its normal rectangle and a
 * flag for a removed close function, alongside the active window. Each method that changes a
 * window appends a line to m_log, such as "front 0x1a" or "place 0x1a 0,0,800,600", so a test can
 * check which window operations happened and in what order.
 */
#include "tests/support/FakeWindowSystem.h"

namespace {

QString hex(HWND window)
{
    return QStringLiteral("0x") + QString::number(window, 16);
}

} // namespace

FakeWindowSystem::FakeWindowSystem()
    : m_installed(*this)
{
}

FakeWindowSystem::~FakeWindowSystem() = default;

HWND FakeWindowSystem::addWindow(const QString& title, const RECT& normal)
{
    // Handles come from a counter that only rises, so the handle of a removed window is never
    // handed out again.
    HWND id = m_next++;
    m_windows[id] = Window { title, normal };
    return id;
}

void FakeWindowSystem::removeWindow(HWND window)
{
    m_windows.erase(window);
    // Removing the active window leaves no window active.
    if (m_active == window)
        m_active = 0;
}

HWND FakeWindowSystem::findByTitle(const QString& title)
{
    for (const auto& [id, w] : m_windows) {
        if (w.title == title)
            return id;
    }
    // Returns the first match in the table's iteration order, or 0 when no title matches.
    return 0;
}

bool FakeWindowSystem::isWindow(HWND window)
{
    return m_windows.count(window) != 0;
}

QString FakeWindowSystem::title(HWND window)
{
    auto it = m_windows.find(window);
    return it == m_windows.end() ? QString() : it->second.title;
}

bool FakeWindowSystem::bringToFront(HWND window)
{
    // An unknown handle fails here, as in the other setters, without changing state or writing to
    // the log.
    if (!isWindow(window))
        return false;
    m_active = window;
    m_log << QStringLiteral("front ") + hex(window);
    return true;
}

bool FakeWindowSystem::normalRect(HWND window, RECT& rect)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end())
        return false;
    rect = it->second.normal;
    return true;
}

bool FakeWindowSystem::setNormalRect(HWND window, const RECT& rect)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end())
        return false;
    it->second.normal = rect;
    m_log << QStringLiteral("place %1 %2,%3,%4,%5")
                 .arg(hex(window))
                 .arg(rect.left)
                 .arg(rect.top)
                 .arg(rect.right)
                 .arg(rect.bottom);
    return true;
}

bool FakeWindowSystem::removeCloseFunction(HWND window)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end())
        return false;
    it->second.closeRemoved = true;
    m_log << QStringLiteral("close-removed ") + hex(window);
    return true;
}
