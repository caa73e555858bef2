#pragma once

#include <QString>

// The commands' one reaction to a browser call that failed, decided by the
// result code the browser driver recorded (IECtrl::ErrorCode):
//   - 0: no browser failure; the command shows its own message;
//   - disconnected (0x80010108) or server unavailable (0x800706BA): the
//     browser has gone; the user is told, and the main window attaches or
//     starts a browser again and logs in (TMain::HandleBrowserFailure);
//   - any other code: the recorded error's text is shown.
class BrowserFailure {
public:
    enum Way {
        NoFailure = 0,
        Reconnect = 1,
        Reported = 2,
    };

    static Way Of(int errorCode);

    // Shows the way's warning (none for NoFailure) and returns the way.
    static Way Tell(int errorCode, const QString& errorMessage);
};
