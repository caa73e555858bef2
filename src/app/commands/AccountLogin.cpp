/*
 * Keeps the seller's account and drives the browser log-in. The dialog's id and password are
 * written to the system ini, with the password in protected form, and copied into SystemValues.
 * From there AutoLogin fills the log-in page that StartIEClick opens. StartIEClick starts a
 * browser only while none is attached, and HandleBrowserFailure clears that mark so a lost browser
 * is started again.
 */
#include "app/commands/AccountLogin.h"

#include <exception>

#include "app/commands/BrowserFailure.h"
#include "app/commands/LoginAddress.h"
#include "automation/IECtrl.h"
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
    explicit ReleaseOnThrow(BarSteps& bar)
        : m_bar(bar)
    {
    }
    ~ReleaseOnThrow()
    {
        if (m_armed)
            m_bar.EnableControls(true);
    }
    void disarm() { m_armed = false; }

private:
    BarSteps& m_bar;
    // Armed from construction; each normal return calls disarm() before enabling the controls
    // itself, so they are enabled exactly once.
    bool m_armed = true;
};

} // namespace

AccountLogin::AccountLogin(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

// ---- the stored password ---------------------------------------------------

AnsiString AccountLogin::ProtectedPassword(const AnsiString& password) const
{
    // Both directions build a protector over password.key in DataFolder, so reading back what was
    // stored needs that same key file.
    return PasswordProtector(m.DataFolder + PasswordKeyFile).Protect(password);
}

AnsiString AccountLogin::UnprotectedPassword(const AnsiString& stored) const
{
    return PasswordProtector(m.DataFolder + PasswordKeyFile).Unprotect(stored);
}

// ---- the account -------------------------------------------------------------

bool AccountLogin::AskYahooID(TIniFile* ini, AnsiString* id, AnsiString* password)
{
    if (m_bar.RunAccountDialog(id, password) != 1)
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

bool AccountLogin::AskAccount(TIniFile* ini)
{
    AnsiString id = m.SystemValues->Values("YAHOO_ID");
    // The dialog receives the password in clear text; a stored value not in protected form passes
    // through unchanged.
    AnsiString password = UnprotectedPassword(m.SystemValues->Values("PASSWORD"));
    if (!AskYahooID(ini, &id, &password))
        return false;
    m.SystemValues->SetValue("YAHOO_ID", id);
    // The stored form is read back from the ini, so SystemValues holds what the file holds, not
    // the clear text the dialog returned.
    m.SystemValues->SetValue("PASSWORD", ini->ReadString(AccountSection, "PASSWORD", ""));
    return true;
}

void AccountLogin::SetYahooIDClick()
{
    TIniFile ini(m.SystemIniPath);
    // When the path is empty or the file is missing, nothing is read and the dialog is never
    // shown.
    if (m.SystemIniPath.empty() || !ini.FileExists()) {
        MessageBox(QStringLiteral("システム初期化ファイルのオープンに失敗しました。"),
            QStringLiteral("エラー"), MessageIcon::Error);
        return;
    }
    AskAccount(&ini);
}

// ---- the browser and the log-in ------------------------------------------------

void AccountLogin::StartIEClick()
{
    m_bar.EnableControls(false);
    ReleaseOnThrow release(m_bar);

    // HandleBrowserFailure sets BrowserAttached to 0, so after a lost browser a new one is started
    // here.
    if (m.BrowserAttached == 0) {
        m.BrowserWnd = 0;
        m.BrowserWnd = m.Browser.Startup();
        if (m.BrowserWnd == 0) {
            MessageBox(QStringLiteral("Internet Explorerの起動に失敗しました。"), QStringLiteral("警告"),
                MessageIcon::Warning);
            // Disarmed before the explicit enable, so the guard does not enable the controls a
            // second time.
            release.disarm();
            m_bar.EnableControls(true);
            return;
        }
        m.BrowserAttached = 1;
        // the browser is closed through the bar only (its position is kept)
        RemoveCloseMenu(m.BrowserWnd);
        ProcessMessages();
        m_bar.RestoreBrowserWindowPos(m.BrowserWnd);
    }
    SetForegroundWindow(m.BrowserWnd);
    m.Browser.Navigate(LoginPageAddress());
    Sleep(100);
    m.Browser.GetDocument();
    AutoLogin();

    release.disarm();
    m_bar.EnableControls(true);
}

void AccountLogin::AutoLogin()
{
    // Counts the log-in fields found; a page with neither field is not submitted, and no failure
    // is shown.
    int filled = 0;
    if (m.Browser.ExistsByName("login")) {
        if (m.Browser.SetFormValue(0, "login", m.SystemValues->Values("YAHOO_ID")) < 0) {
            LoginFailed();
            return;
        }
        ++filled;
    }
    if (m.Browser.ExistsByName("passwd")) {
        if (m.Browser.SetFormValue(0, "passwd", UnprotectedPassword(m.SystemValues->Values("PASSWORD")))
            < 0) {
            LoginFailed();
            return;
        }
        ++filled;
    }
    // A nonzero submit result counts as a failure.
    if (filled > 0 && m.Browser.SubmitForm(0, 0) != 0)
        LoginFailed();
}

// ---- the browser-failure convention ----------------------------------------------

int AccountLogin::HandleBrowserFailure()
{
    const BrowserFailure::Way way = BrowserFailure::Tell(m.Browser.ErrorCode, m.Browser.ErrorMessage);
    if (way == BrowserFailure::Reconnect) {
        m.BrowserAttached = 0;
        // Reconnect runs the whole start again, which also navigates to the log-in page and logs
        // in.
        StartIEClick();
    }
    return way;
}
