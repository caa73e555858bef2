// The account and log-in area's place in the bar: its controls, its
// window steps and the handlers, which forward to AccountLogin.

#include "app/TMain.h"

#include <QPushButton>

#include "app/AreaMembers.h"
#include "app/TMainSteps.h"
#include "app/TYahooIDDialog1.h"
#include "app/commands/AccountLogin.h"

// The bar-window steps AccountLogin calls back into; each one works on the TMain that was passed
// to the constructor inherited from TMainSteps.
class TMainAccountBar : public TMainSteps<AccountLogin::Bar> {
public:
    using TMainSteps::TMainSteps;

    int RunAccountDialog(AnsiString* id, AnsiString* password) override
    {
        // The dialog is modal and gets the caller's id and password pointers. exec() returns the
        // dialog's result code, which goes back to AccountLogin unchanged.
        TYahooIDDialog1 dialog(m_main.parentWidget(), id, password);
        return dialog.exec();
    }
    void RestoreBrowserWindowPos(HWND window) override
    {
        // The browser window's place is looked up under the fixed name given here.
        m_main.RestoreWindowPos(window, "Internet Explorer");
    }
};

AccountLogin::Members AccountLoginMembers(TMain& main)
{
    return { main.Browser, main.BrowserAttached, main.BrowserWnd, main.SystemValues, main.SystemIniPath,
        main.DataFolder };
}

// Built on first use. AccountLogin is given the bar by reference, so the shared pointer is kept in
// m_accountBar to keep the bar alive after this call returns.
AccountLogin& TMain::account()
{
    if (!m_account) {
        auto bar = std::make_shared<TMainAccountBar>(*this);
        m_accountBar = bar;
        m_account = std::make_shared<AccountLogin>(AccountLoginMembers(*this), *bar);
    }
    return *m_account;
}

void TMain::ConnectAccountCommands()
{
    // Each handler receives its own button as the sender.
    connect(SetYahooID, &QPushButton::clicked, this, [this] { SetYahooIDClick(SetYahooID); });
    connect(StartIE, &QPushButton::clicked, this, [this] { StartIEClick(StartIE); });
}

AnsiString TMain::ProtectedPassword(const AnsiString& password)
{
    return account().ProtectedPassword(password);
}

AnsiString TMain::UnprotectedPassword(const AnsiString& stored)
{
    return account().UnprotectedPassword(stored);
}

bool TMain::AskYahooID(TIniFile* ini, AnsiString* id, AnsiString* password)
{
    return account().AskYahooID(ini, id, password);
}

bool TMain::AskAccount(TIniFile* ini)
{
    return account().AskAccount(ini);
}

void TMain::SetYahooIDClick(TObject*)
{
    account().SetYahooIDClick();
}

void TMain::StartIEClick(TObject*)
{
    account().StartIEClick();
}

void TMain::AutoLogin()
{
    account().AutoLogin();
}

// AccountLogin's result code is returned as is.
int TMain::HandleBrowserFailure()
{
    return account().HandleBrowserFailure();
}
