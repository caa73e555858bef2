#pragma once

#include <memory>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TRegistry.h"
#include "platform/win/WinTypes.h"

class IECtrl;

// The key below the program's own key that holds one key per window.
extern const char* const WindowPosKeyName; // "WindowPos"

// The stored place of one window, in the key
// HKEY_CURRENT_USER\Software\<OwnName>\WindowPos\<WindowName>: values
// "Top", "Left", "Height", "Width" (32-bit integers). The caller sets the names directly, and for a write the
// four numbers too.
class TRegManage {
public:
    TRegManage();
    ~TRegManage();
    TRegManage(const TRegManage&) = delete;
    TRegManage& operator=(const TRegManage&) = delete;

    // 0, or -1 after a message when a name is empty.
    int Open();
    // 0, or -1 when the window's key could not be created.
    int ReadPos();
    void WritePos();
    void Close();

    std::unique_ptr<TRegistry> Registry;
    AnsiString OwnName;
    AnsiString WindowName;
    HKEY RootKey;
    int Height;
    int Width;
    int Left;
    int Top;
};

// The bar's two window-position operations: `browser` places and measures
// the window (PlaceWindow, GetWindowPlace); barWidth and barHeight are the
// bar's own current size.
void RestoreWindowPos(IECtrl& browser, HWND window, const AnsiString& name, int barWidth, int barHeight);
void SaveWindowPos(IECtrl& browser, HWND window, const AnsiString& name);
