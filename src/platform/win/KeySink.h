#pragma once

#include "platform/win/WinTypes.h"

// Where synthetic key events go. The program's key-stroke code talks to the
// platform's keyboard calls below; they forward to the current sink: the X
// display's keyboard (XTestKeySink) by default, a recording sink in tests.
class KeySink {
public:
    virtual ~KeySink() = default;

    // One key event by Windows virtual-key code.
    virtual void keyDown(BYTE vk) = 0;
    virtual void keyUp(BYTE vk) = 0;

    // The key that types a character in the current keyboard layout: the
    // low byte is its virtual-key code, the high byte the shift state
    // (1 SHIFT, 2 CONTROL, 4 ALT); -1 when no key types it.
    virtual SHORT keyScan(char c) = 0;

    // Whether Caps Lock is on (locked or held down).
    virtual bool capsLock() = 0;

    // Lets the application handle the key input that waits for it, when a
    // window is in front.
    virtual void pump() = 0;

    // The sink in use: the one set by setCurrent, else the X display's
    // keyboard when a display can be opened, else a sink that drops
    // everything.
    static KeySink& current();

    // Makes sink the current one (nullptr: back to the default). The caller
    // keeps it alive while it is set.
    static void setCurrent(KeySink* sink);
    // The sink installed by setCurrent; nullptr when none is.
    static KeySink* installed();

    // Closes the default sink's display connection (before the display
    // itself goes away); the next use opens a new one.
    static void closeDefault();
};

// The platform's keyboard calls, forwarding to KeySink::current().
constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra);
SHORT VkKeyScanA(char c);
// Fills the 256 key-state bytes; Caps Lock (index 0x14) is 1 when on.
BOOL GetKeyboardState(BYTE* state256);
