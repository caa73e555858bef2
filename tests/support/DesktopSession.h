#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/widgets/QtClipboard.h"
#include "tests/support/ScopedCurrent.h"

struct _XDisplay;

// The desktop the desktop tests run on: an Xvfb server on a free display,
// the openbox window manager and the Japanese 106 keyboard
// (`setxkbmap -model jp106 -layout jp`). Started before anything connects
// to X: it sets DISPLAY (and XDG_RUNTIME_DIR when unset) for this process
// and what it starts. Every process it started is stopped by process id
// when it ends, and the kernel stops them when the test program dies.
// While it runs, the program's clipboard is the display's, which the key
// strokes paste from.
// One per test program; the desktop level's main starts it.
class DesktopSession {
public:
    // Throws std::runtime_error when a part does not start.
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The running session, or nullptr.
    static DesktopSession* current();

    // ":N"
    const std::string& display() const { return m_display; }

    // The keyboard as the X server sees it.
    bool capsLock();
    // True when some key code of the display's keyboard has the symbol.
    bool hasKeysym(unsigned long keysym);
    void setCapsLock(bool on);
    // The modifier bits (ShiftMask, ControlMask, Mod1Mask …) of keys held down.
    unsigned modifiersDown();
    // The key codes held down.
    std::vector<int> keysDown();
    // The window that has the keyboard focus (0: none).
    unsigned long inputFocus();

private:
    class Process;
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };

    void startServer();
    std::string windowManagerConfig();
    void startWindowManager();
    void setKeyboard();
    void stop();

    std::string m_runtimeDir;
    std::string m_previousDisplay;
    bool m_hadDisplay = false;
    bool m_ownRuntimeDir = false;
    std::string m_display;
    std::unique_ptr<Process> m_server;
    std::unique_ptr<Process> m_windowManager;
    std::unique_ptr<_XDisplay, DisplayCloser> m_connection;
    QtClipboard m_clipboard;
    ScopedCurrent<Clipboard> m_useClipboard { m_clipboard };
};
