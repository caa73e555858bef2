#pragma once

#include <cstdint>

// The platform's basic types and the few constants the program passes to
// the window calls.

// A top-level window: its X window id; 0 = none.
using HWND = unsigned long;
using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
using SHORT = std::int16_t;
using ULONG_PTR = std::uintptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct POINT {
    long x = 0;
    long y = 0;
};

struct RECT {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const RECT& a, const RECT& b)
{
    return !(a == b);
}

struct WINDOWPLACEMENT {
    UINT length = 0;
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// The record's size as the platform counts it (five 32-bit fields, two
// points, one rectangle).
constexpr UINT WINDOWPLACEMENT_SIZE = 44;

constexpr UINT WPF_RESTORETOMAXIMIZED = 2;

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMINIMIZED = 2;
constexpr UINT SW_SHOWMAXIMIZED = 3;
constexpr UINT SW_SHOW = 5;

// SystemParametersInfoA: the primary screen's work area into a RECT.
constexpr UINT SPI_GETWORKAREA = 0x0030;
