// The main window's browser and account commands: the account dialog, the
// browser start with its log-in, and the commands' browser-failure
// convention.

#include "app/TMain.h"

#include <QPushButton>

#include "app/BrowserFailure.h"
#include "app/LoginAddress.h"
#include "app/TYahooIDDialog1.h"
#include "platform/protect/PasswordProtector.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/StringList.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

namespace {

const char* const AccountSection = "SYSTEM";
const char* const PasswordKeyFile = "password.key";

void LoginFailed()
{
    ShowMessage(QStringLiteral("自動ログインに失敗しました"));
}

// Gives the bar's commands back when a browser call throws out of the
// browser start, so that the bar is not left locked; the exception goes on
// to the caller.
class ReleaseOnThrow {
public:
    explicit ReleaseOnThrow(TMain& main)
        : m_main(main)
    {
    }
    ~ReleaseOnThrow()
    {
        if (m_armed)
            m_main.EnableControls(true);
    }
    void disarm() { m_armed = false; }

private:
    TMain& m_main;
    bool m_armed = true;
};

} // namespace

void TMain::ConnectAccountCommands()
{
    connect(SetYahooID, &QPushButton::clicked, this, [this] { SetYahooIDClick(SetYahooID); });
    connect(StartIE, &QPushButton::clicked, this, [this] { StartIEClick(StartIE); });
}

// ---- the stored password ---------------------------------------------------

AnsiString TMain::ProtectedPassword(const AnsiString& password) const
{
    return PasswordProtector(DataFolder + PasswordKeyFile).Protect(password);
}

AnsiString TMain::UnprotectedPassword(const AnsiString& stored) const
{
    return PasswordProtector(DataFolder + PasswordKeyFile).Unprotect(stored);
}

// ---- the account -------------------------------------------------------------

bool TMain::AskYahooID(TIniFile* ini, AnsiString* id, AnsiString* password)
{
    int result = 0;
    {
        TYahooIDDialog1 dialog(parentWidget(), id, password);
        result = dialog.exec();
    }
    if (result != 1)
        return false;
    try {
        // protected before anything is written: never the password in the clear
        const AnsiString stored = ProtectedPassword(*password);
        ini->WriteString(AccountSection, "YAHOO_ID", *id);
        ini->WriteString(AccountSection, "PASSWORD", stored);
    } catch (const std::exception&) {
        MessageBox(
            QStringLiteral("アカウントの保存に失敗しました。"), QStringLiteral("エラー"), MessageIcon::Error);
        return false;
    }
    return true;
}

bool TMain::AskAccount(TIniFile* ini)
{
    AnsiString id = SystemValues->Values("YAHOO_ID");
    AnsiString password = UnprotectedPassword(SystemValues->Values("PASSWORD"));
    if (!AskYahooID(ini, &id, &password))
        return false;
    SystemValues->SetValue("YAHOO_ID", id);
    SystemValues->SetValue("PASSWORD", ini->ReadString(AccountSection, "PASSWORD", ""));
    return true;
}

void TMain::SetYahooIDClick(TObject*)
{
    TIniFile ini(SystemIniPath);
    if (SystemIniPath.empty() || !ini.FileExists()) {
        MessageBox(QStringLiteral("システム初期化ファイルのオープンに失敗しました。"),
            QStringLiteral("エラー"), MessageIcon::Error);
        return;
    }
    AskAccount(&ini);
}

// ---- the browser and the log-in ------------------------------------------------

void TMain::StartIEClick(TObject*)
{
    EnableControls(false);
    ReleaseOnThrow release(*this);

    if (BrowserAttached == 0) {
        BrowserWnd = 0;
        BrowserWnd = Browser.Startup();
        if (BrowserWnd == 0) {
            MessageBox(QStringLiteral("Internet Explorerの起動に失敗しました。"), QStringLiteral("警告"),
                MessageIcon::Warning);
            release.disarm();
            EnableControls(true);
            return;
        }
        BrowserAttached = 1;
        // the browser is closed through the bar only (its position is kept)
        RemoveCloseMenu(BrowserWnd);
        ProcessMessages();
        RestoreWindowPos(BrowserWnd, "Internet Explorer");
    }
    SetForegroundWindow(BrowserWnd);
    Browser.Navigate(LoginPageAddress());
    Sleep(100);
    Browser.GetDocument();
    AutoLogin();

    release.disarm();
    EnableControls(true);
}

void TMain::AutoLogin()
{
    int filled = 0;
    if (Browser.ExistsByName("login")) {
        if (Browser.SetFormValue(0, "login", SystemValues->Values("YAHOO_ID")) < 0) {
            LoginFailed();
            return;
        }
        ++filled;
    }
    if (Browser.ExistsByName("passwd")) {
        if (Browser.SetFormValue(0, "passwd", UnprotectedPassword(SystemValues->Values("PASSWORD"))) < 0) {
            LoginFailed();
            return;
        }
        ++filled;
    }
    if (filled > 0 && Browser.SubmitForm(0, 0) != 0)
        LoginFailed();
}

// ---- the browser-failure convention ----------------------------------------------

int TMain::HandleBrowserFailure()
{
    const BrowserFailure::Way way = BrowserFailure::Tell(Browser.ErrorCode, Browser.ErrorMessage);
    if (way == BrowserFailure::Reconnect) {
        BrowserAttached = 0;
        StartIEClick(nullptr);
    }
    return way;
}
