#pragma once

#include <QString>

#include "platform/win/WinTypes.h"

// The platform's window calls, forwarding to WindowSystem::current().

// The top-level window whose title is exactly `title`; 0 when none.
HWND FindWindowByTitle(const QString& title);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// Copies the window's title as CP932 bytes, at most maxCount - 1 of them
// (never half a double-byte character) and a terminating 0; returns the
// number of bytes copied, 0 for a window without title or that does not
// exist.
int GetWindowTextA(HWND window, char* buffer, int maxCount);
// Uses rcNormalPosition; the record's length must be 44.
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
// Fills rcNormalPosition (showCmd SW_SHOWNORMAL, no minimised or maximised
// positions); the record's length must be 44.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL IsWindow(HWND window);
// Takes the Close item / button away from the window's frame.
void RemoveCloseMenu(HWND window);
// SPI_GETWORKAREA only: the primary screen's work area into *(RECT*)pvParam.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);
void Sleep(DWORD milliseconds);
