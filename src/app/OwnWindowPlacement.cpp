/*
 * Stands in as the current WindowSystem for one widget while it lives, and passes other calls on
 * to the system that was current before it. Only isWindow, title, normalRect and setNormalRect
 * answer for themselves, and only for the widget's own native id. Construction and destruction
 * must nest, because the destructor restores the saved previous system, not whichever one is
 * current then.
 */
#include "app/OwnWindowPlacement.h"

#include <algorithm>

#include <QWidget>

OwnWindowPlacement::OwnWindowPlacement(QWidget* own)
    : m_own(own)
    , m_ownId(static_cast<HWND>(own->winId()))
    , m_previous(WindowSystem::current())
{
    WindowSystem::setCurrent(this);
}

OwnWindowPlacement::~OwnWindowPlacement()
{
    WindowSystem::setCurrent(&m_previous);
}

bool OwnWindowPlacement::isOwn(HWND window) const
{
    // A zero handle never counts as the own window.
    return window != 0 && window == m_ownId;
}

HWND OwnWindowPlacement::findByTitle(const QString& title)
{
    return m_previous.findByTitle(title);
}

bool OwnWindowPlacement::isWindow(HWND window)
{
    return isOwn(window) || m_previous.isWindow(window);
}

QString OwnWindowPlacement::title(HWND window)
{
    return isOwn(window) ? m_own->windowTitle() : m_previous.title(window);
}

bool OwnWindowPlacement::bringToFront(HWND window)
{
    return m_previous.bringToFront(window);
}

HWND OwnWindowPlacement::activeWindow()
{
    return m_previous.activeWindow();
}

bool OwnWindowPlacement::normalRect(HWND window, RECT& rect)
{
    if (!isOwn(window))
        return m_previous.normalRect(window, rect);
    const QRect frame = m_own->frameGeometry();
    // RECT's right and bottom are computed as left + width and top + height, one past the last
    // pixel.
    rect = RECT { frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height() };
    return true;
}

bool OwnWindowPlacement::setNormalRect(HWND window, const RECT& rect)
{
    if (!isOwn(window))
        return m_previous.setNormalRect(window, rect);
    // The bar is borderless: its frame is its client area.
    // Qt's geometry is int: huge stored values are held to what it takes.
    auto fit = [](long v) { return int(std::clamp(v, long(-QWIDGETSIZE_MAX), long(QWIDGETSIZE_MAX))); };
    m_own->move(fit(rect.left), fit(rect.top));
    // A fixed-size widget, whose minimum equals its maximum, only moves and keeps its size.
    if (m_own->minimumSize() != m_own->maximumSize())
        m_own->resize(fit(rect.right - rect.left), fit(rect.bottom - rect.top));
    return true;
}

bool OwnWindowPlacement::removeCloseFunction(HWND window)
{
    return m_previous.removeCloseFunction(window);
}

RECT OwnWindowPlacement::workArea()
{
    return m_previous.workArea();
}
