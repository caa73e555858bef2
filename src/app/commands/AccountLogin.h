#pragma once

#include "app/commands/BarSteps.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class IECtrl;
class TIniFile;
class TStringList;

// The account and log-in area of the bar: the account dialog with the
// stored (protected) password, the browser start with its automatic log-in,
// and the commands' reaction to a failed browser call.
class AccountLogin {
public:
    class Bar : public BarSteps {
    public:
        // The account dialog on id and password: 1 when confirmed.
        virtual int RunAccountDialog(AnsiString* id, AnsiString* password) = 0;
        // The browser's window to its stored place ("Internet Explorer").
        virtual void RestoreBrowserWindowPos(HWND window) = 0;
    };

    struct Members {
        IECtrl& Browser;
        int& BrowserAttached;
        HWND& BrowserWnd;
        TStringList*& SystemValues;
        const AnsiString& SystemIniPath;
        const AnsiString& DataFolder;
    };

    AccountLogin(Members members, Bar& bar);

    // The account dialog; on OK both keys are written through ini (the
    // password protected) and true is given.
    bool AskYahooID(TIniFile* ini, AnsiString* id, AnsiString* password);
    // Asks for the account with the stored values and, when confirmed,
    // keeps the new ones in SystemValues (the password in stored form).
    bool AskAccount(TIniFile* ini);
    void SetYahooIDClick();
    // Attaches or starts the browser (while none is attached), opens the
    // log-in page and logs in.
    void StartIEClick();
    void AutoLogin();
    // By the code the browser recorded: for a browser that has gone, the
    // user is told and a browser is attached or started again and logged
    // in; any other error is shown with its text. Gives the way taken.
    int HandleBrowserFailure();

    // The stored form of a password, and the password of a stored value
    // (a value not in protected form is the password itself).
    AnsiString ProtectedPassword(const AnsiString& password) const;
    AnsiString UnprotectedPassword(const AnsiString& stored) const;

private:
    Members m;
    Bar& m_bar;
};
