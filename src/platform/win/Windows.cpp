/*
 * Maps the platform's window calls onto the current WindowSystem backend, and Sleep onto the
 * current TimeSource. Along the way it turns QString titles into CP932 byte buffers, checks and
 * fills placement records, and turns backend bool results into BOOL.
 */
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstring>

#include "platform/vcl/Cp932.h"
#include "platform/win/TimeSource.h"
#include "platform/win/WindowSystem.h"

HWND FindWindowByTitle(const QString& title)
{
    return WindowSystem::current().findByTitle(title);
}

BOOL SetForegroundWindow(HWND window)
{
    return WindowSystem::current().bringToFront(window) ? TRUE : FALSE;
}

HWND GetForegroundWindow()
{
    return WindowSystem::current().activeWindow();
}

int GetWindowTextA(HWND window, char* buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // One byte of the buffer is kept for the terminator; leftBytes never splits a double-byte
    // character. With maxCount 1 no byte is copied and the buffer holds only the 0.
    AnsiString text = Cp932::leftBytes(
        Cp932::fromUnicode(WindowSystem::current().title(window)), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement)
{
    // The length field must be set to WINDOWPLACEMENT_SIZE before the call; any other value is
    // refused without touching the window.
    if (!placement || placement->length != WINDOWPLACEMENT_SIZE)
        return FALSE;
    return WindowSystem::current().setNormalRect(window, placement->rcNormalPosition) ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    if (!placement || placement->length != WINDOWPLACEMENT_SIZE)
        return FALSE;
    RECT rect;
    if (!WindowSystem::current().normalRect(window, rect))
        return FALSE;
    placement->flags = 0;
    placement->showCmd = SW_SHOWNORMAL;
    // Minimised and maximised positions are not tracked, so both are reported as -1, -1.
    placement->ptMinPosition = POINT { -1, -1 };
    placement->ptMaxPosition = POINT { -1, -1 };
    placement->rcNormalPosition = rect;
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    // Window 0 is rejected before the backend is asked, so no backend sees a call for it.
    return window != 0 && WindowSystem::current().isWindow(window) ? TRUE : FALSE;
}

void RemoveCloseMenu(HWND window)
{
    WindowSystem::current().removeCloseFunction(window);
}

BOOL SystemParametersInfoA(UINT action, UINT, void* pvParam, UINT)
{
    if (action != SPI_GETWORKAREA || !pvParam)
        return FALSE;
    *static_cast<RECT*>(pvParam) = WindowSystem::current().workArea();
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    TimeSource::current().sleep(milliseconds);
}
