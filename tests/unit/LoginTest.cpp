/*
 * Checks the main window's browser log-in and account commands against fake automation objects
 * instead of a real browser. SetUp builds a TMain with its timer stopped, a temporary data folder
 * holding System.ini, and an account in SystemValues. The fixture's ScopedOleServer members put a
 * fake shell and a browser factory behind "Shell.Application" and "InternetExplorer.Application";
 * on each start the factory makes a FakeLoginBrowser from the current `page` layout and a new fake
 * window. Tests call StartIEClick, HandleBrowserFailure or SetYahooIDClick, then read the fake
 * fields, the submit and Navigate2 counts, the messages the RecordingMessageSink caught, and
 * whether both commands are enabled again. AnswerAccountDialog must be queued before
 * SetYahooIDClick, since the account dialog is modal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TMain.h"
#include "app/TYahooIDDialog1.h"
#include "app/commands/BrowserFailure.h"
#include "app/commands/LoginAddress.h"
#include "platform/ole/OleError.h"
#include "platform/ole/OleServerRegistry.h"
#include "platform/protect/PasswordProtector.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/StringList.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"
#include "tests/support/ScopedOleServer.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// Exact text of the single message expected in the "fields in form 1" case; it is compared in
// full.
const QString LoginFailed = QStringLiteral("自動ログインに失敗しました");
// Exact text of the warning expected when no browser server is registered.
const QString StartFailed = QStringLiteral("Internet Explorerの起動に失敗しました。");

// A fake browser showing a log-in page: `forms` lists each form's field
// names; the document answers getElementsByName over all forms and the
// form chain of the named-element operations. Each start of a browser
// gives a new one.
struct FakeLoginBrowser {
    // Builds the ie object, its document and one fake form per entry of formFields, each form
    // holding an empty-valued field per listed name. The form and document lambdas capture this,
    // so an instance must stay at one address while its page is in use; the fixture keeps them
    // behind unique_ptr for that.
    explicit FakeLoginBrowser(std::vector<std::vector<std::string>> formFields, HWND window)
        : hwnd(window)
    {
        // busy is false and the document's ReadyState is already "complete", so the page never
        // shows as loading; the window handle is handed over as a double Variant.
        ie->set("busy", false).set("HWND", Variant(static_cast<double>(hwnd))).set("Navigate2", Variant());
        ie->set("Quit", Variant()).set("Document", V(doc));
        doc->set("ReadyState", Variant(QStringLiteral("complete")));
        std::vector<Variant> forms;
        for (const auto& names : formFields) {
            auto form = FakeDispatch::make();
            std::map<std::string, Variant> items;
            for (const auto& name : names) {
                auto field = FakeDispatch::make();
                field->set("value", Variant(QString()));
                // fields spans all forms: a name listed in two forms keeps the later form's
                // element here, while each form's own item map keeps its own element.
                fields[name] = field;
                items[name] = V(field);
            }
            // item answers only names of this form and null otherwise, so a field that exists on
            // the page but in another form is not found through this form.
            form->on("item", [items](const std::vector<Variant>& args) {
                auto it = items.find(args.at(0).ToUtf8());
                return it == items.end() ? Variant::Null() : it->second;
            });
            // Every form's submit adds to the same counter, so submits is the total for the whole
            // page.
            form->on("submit", [this](const std::vector<Variant>&) {
                ++submits;
                return Variant();
            });
            forms.push_back(V(form));
        }
        // all.tags holds the list of forms in the order given, with form 0 first.
        auto formList = FakeCollection(forms);
        auto all = FakeDispatch::make();
        all->set("tags", V(formList));
        doc->set("all", V(all));
        // Answers a one-element collection for a field name known in any form and an empty
        // collection otherwise.
        doc->on("getElementsByName", [this](const std::vector<Variant>& args) {
            auto it = fields.find(args.at(0).ToUtf8());
            return V(FakeCollection(
                it == fields.end() ? std::vector<Variant> {} : std::vector<Variant> { V(it->second) }));
        });
    }

    AnsiString filled(const std::string& name) const
    {
        auto it = fields.find(name);
        return it == fields.end() ? AnsiString("<none>") : it->second->value("value").ToAnsi();
    }

    // The address the browser was sent to last.
    std::string navigated() const
    {
        // Walks the parallel log and logArgs from the end so the last Navigate2 wins, e.g.
        // Navigate2(a) then Navigate2(b) gives b; the i-- > 0 form also ends at once on an empty
        // log.
        for (std::size_t i = ie->log.size(); i-- > 0;)
            if (ie->log[i] == "call Navigate2")
                return ie->logArgs[i].at(0).ToUtf8();
        return std::string();
    }

    HWND hwnd;
    FakePtr ie = FakeDispatch::make();
    FakePtr doc = FakeDispatch::make();
    std::map<std::string, FakePtr> fields;
    int submits = 0;
};

// The main window without its start-up, with a data folder of its own,
// the account in SystemValues and fake browsers behind the registry.
class LoginTest : public ::testing::Test {
protected:
    // The form tables are set up before TMain is made and freed after it in TearDown. YAHOO_ID is
    // written so System.ini exists for the account tests, while the log-in takes the account from
    // SystemValues, set by setAccount.
    void SetUp() override
    {
        InitMainFormTables();
        main = std::make_unique<TMain>(nullptr, m_program.path());
        // Stopped so that no timer event runs in the middle of a test.
        main->Timer1->stop();
        main->DataFolder = m_data.path();
        main->SystemIniPath = main->DataFolder + "System.ini";
        TIniFile(main->SystemIniPath).WriteString("SYSTEM", "YAHOO_ID", "0000");
        main->SystemValues = new TStringList();
        setAccount("practice_seller", "practice-pass");
        // The lambda reads `running` at each call, so windows a test pushes later are still
        // listed.
        shell->on("Windows", [this](const std::vector<Variant>&) { return V(FakeCollection(running)); });
    }
    void TearDown() override
    {
        // Dropping the window before freeing the tables reverses the order used in SetUp.
        main.reset();
        FreeMainFormTables();
        // Keeps the current directory out of the fixture's folders, which are destroyed after
        // TearDown returns.
        QDir::setCurrent(QDir::tempPath());
    }

    // Changes only SystemValues, not System.ini; storedPassword may be plain text or the form
    // ProtectedPassword gives.
    void setAccount(const AnsiString& id, const AnsiString& storedPassword)
    {
        main->SystemValues->SetValue("YAHOO_ID", id);
        main->SystemValues->SetValue("PASSWORD", storedPassword);
    }

    // Both commands must be usable again; tests check this after success as well as after a
    // failure or an exception.
    bool commandsEnabled() const { return main->StartIE->isEnabled() && main->SetYahooID->isEnabled(); }

    // Nothing shown may carry the password.
    void expectNoPasswordShown(const std::string& password) const
    {
        // Looks for the plain password inside every message text, not only for an equal text.
        for (const auto& m : sink.messages)
            EXPECT_FALSE(m.text.contains(QString::fromStdString(password))) << "a message shows the password";
    }

    FakeWindowSystem windows;
    RecordingMessageSink sink;
    std::unique_ptr<TMain> main;
    // Layout for the next browser the factory makes: one inner vector per form, listing its field
    // names; tests replace it before a click.
    std::vector<std::vector<std::string>> page { { "login", "passwd" } };
    // Every browser the factory made, oldest first; unique_ptr keeps each at a fixed address for
    // the lambdas that capture it.
    std::vector<std::unique_ptr<FakeLoginBrowser>> browsers;
    std::vector<Variant> running; // the shell's window list
    FakePtr shell = FakeDispatch::make();
    // Declared after shell, windows, page and browsers, which the factories use, so it is
    // destroyed before them.
    ScopedOleServer shellServer { "Shell.Application", [this] { return V(shell); } };
    ScopedOleServer browserServer { "InternetExplorer.Application", [this] {
                                       browsers.push_back(std::make_unique<FakeLoginBrowser>(
                                           page, windows.addWindow("browser", RECT {})));
                                       return V(browsers.back()->ie);
                                   } };

private:
    ScopedDataFolder m_data;
    // The program folder handed to TMain as its path.
    QTemporaryDir m_program;
};

TEST_F(LoginTest, StartsABrowserOpensTheLoginPageAndLogsIn)
{
    // With `running` empty, a new browser comes from the factory.
    main->StartIEClick(nullptr);

    ASSERT_EQ(browsers.size(), 1u);
    const FakeLoginBrowser& b = *browsers[0];
    EXPECT_EQ(main->BrowserAttached, 1);
    EXPECT_EQ(main->BrowserWnd, b.hwnd);
    EXPECT_TRUE(windows.window(main->BrowserWnd).closeRemoved);
    EXPECT_EQ(windows.activeWindow(), main->BrowserWnd);
    EXPECT_EQ(b.ie->count("call Navigate2"), 1);
    EXPECT_EQ(b.navigated(), BuiltInLoginPageAddress);
    EXPECT_TRUE(main->Browser.Document == V(b.doc));
    EXPECT_EQ(b.filled("login"), "practice_seller");
    EXPECT_EQ(b.filled("passwd"), "practice-pass");
    EXPECT_EQ(b.submits, 1);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_TRUE(commandsEnabled());
}

TEST_F(LoginTest, OpensTheLoginAddressSetting)
{
    // The variable is unset before any ASSERT, so a failure cannot leave it set for later tests.
    qputenv("KIOTU_LOGIN_URL", "https://login.other.test/config/login?.done=http://a.test/jp");
    main->StartIEClick(nullptr);
    qunsetenv("KIOTU_LOGIN_URL");
    ASSERT_EQ(browsers.size(), 1u);
    EXPECT_EQ(browsers[0]->navigated(), "https://login.other.test/config/login?.done=http://a.test/jp");
    // Once the variable is unset, the address falls back to the built-in one.
    EXPECT_EQ(LoginPageAddress(), BuiltInLoginPageAddress);
}

TEST_F(LoginTest, TheLoginFillsWhatThePageHas)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> page;
        AnsiString login, passwd;
        int submits;
        bool failed;
    };
    const Case cases[] = {
        { "both fields", { { "login", "passwd" } }, "practice_seller", "practice-pass", 1, false },
        { "password only", { { "passwd" } }, "<none>", "practice-pass", 1, false },
        { "no fields", { { "other" } }, "<none>", "<none>", 0, false },
        { "fields in form 1", { {}, { "login", "passwd" } }, "", "", 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page = c.page;
        browsers.clear();
        // Without these resets, the click would log in again the browser still attached, as
        // AttachedBrowserIsLoggedInAgainWithoutANewSearch shows, and browsers[0] would be the
        // earlier page.
        main->BrowserAttached = 0;
        sink.messages.clear();

        main->StartIEClick(nullptr);

        ASSERT_EQ(browsers.size(), 1u);
        EXPECT_EQ(browsers[0]->filled("login"), c.login);
        EXPECT_EQ(browsers[0]->filled("passwd"), c.passwd);
        EXPECT_EQ(browsers[0]->submits, c.submits);
        if (c.failed) {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].text, LoginFailed);
        } else {
            EXPECT_TRUE(sink.messages.empty());
        }
        EXPECT_TRUE(commandsEnabled());
    }
}

TEST_F(LoginTest, ProtectedPlainAndNotSetPasswordsAllLogIn)
{
    // The first case only means something if the protected form differs from the plain text.
    const AnsiString protectedForm = main->ProtectedPassword("s3cret!");
    ASSERT_NE(protectedForm, "s3cret!");
    struct Case {
        AnsiString id, stored, typed;
    };
    // The first case needs the protected form turned back into "s3cret!". The second fills a plain
    // stored password as it is. The third fills the "0000" id and password unchanged.
    const Case cases[] = {
        { "seller", protectedForm, "s3cret!" }, { "seller", "plain-pass", "plain-pass" },
        { "0000", "0000", "0000" }, // a cancelled first-start dialog
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        setAccount(c.id, c.stored);
        browsers.clear();
        main->BrowserAttached = 0;
        main->StartIEClick(nullptr);
        ASSERT_EQ(browsers.size(), 1u);
        EXPECT_EQ(browsers[0]->filled("login"), c.id);
        EXPECT_EQ(browsers[0]->filled("passwd"), c.typed);
    }
    // Checked once after all cases, over every message any case recorded.
    expectNoPasswordShown("s3cret!");
}

TEST_F(LoginTest, AttachedBrowserIsLoggedInAgainWithoutANewSearch)
{
    main->StartIEClick(nullptr);
    ASSERT_EQ(browsers.size(), 1u);
    // BrowserAttached is still 1, so no new browser is made: the same one navigates and submits a
    // second time.
    main->StartIEClick(nullptr);
    EXPECT_EQ(browsers.size(), 1u);
    EXPECT_EQ(browsers[0]->ie->count("call Navigate2"), 2);
    EXPECT_EQ(browsers[0]->submits, 2);
}

TEST_F(LoginTest, AttachesToARunningBrowser)
{
    // Lives on the stack for the whole test. Its ie is listed by the shell with a FullName that is
    // not Internet Explorer, and the click logs it in without the factory being used.
    FakeLoginBrowser runningBrowser(page, windows.addWindow("running", RECT {}));
    runningBrowser.ie->set("FullName", Variant(QStringLiteral("/usr/lib/chromium/chromium")));
    running.push_back(V(runningBrowser.ie));
    main->StartIEClick(nullptr);
    EXPECT_TRUE(browsers.empty());
    EXPECT_EQ(runningBrowser.submits, 1);
}

TEST_F(LoginTest, NoBrowserSaysSoAndGivesTheBarBack)
{
    // With the server unregistered, the factory cannot run and the start fails.
    OleServerRegistry::instance().unregisterServer("InternetExplorer.Application");
    main->StartIEClick(nullptr);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, StartFailed);
    EXPECT_EQ(sink.messages[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(sink.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(main->BrowserAttached, 0);
    EXPECT_TRUE(commandsEnabled());
}

// A browser call that throws out of the log-in (the page went away between
// the test for the field and its fill) still gives the bar back.
TEST_F(LoginTest, FailureInsideTheLoginGivesTheBarBack)
{
    main->StartIEClick(nullptr);
    // The first click attached the browser, so the second reuses it and reaches the fill, where
    // the field's value throws.
    browsers[0]->fields["login"]->fail("value", HResult::Disconnected);
    EXPECT_THROW(main->StartIEClick(nullptr), EOleSysError);
    EXPECT_TRUE(commandsEnabled());
}

TEST_F(LoginTest, LostBrowserIsReplacedAndLoggedInOtherErrorsAreShown)
{
    main->StartIEClick(nullptr);
    ASSERT_EQ(browsers.size(), 1u);

    // another error: shown with its text, the browser stays
    main->Browser.ErrorCode = HResult::CallRejected;
    main->Browser.ErrorMessage = QStringLiteral("呼び出しが拒否されました");
    // CallRejected is reported while the attached browser stays in place.
    EXPECT_EQ(main->HandleBrowserFailure(), BrowserFailure::Reported);
    EXPECT_EQ(browsers.size(), 1u);
    EXPECT_EQ(main->BrowserAttached, 1);

    // the browser is gone: told, a new one started and logged in
    sink.messages.clear();
    // ServerUnavailable means the browser is gone: a second browser comes from the factory, is
    // logged in, and Browser.Document points at its document.
    main->Browser.ErrorCode = HResult::ServerUnavailable;
    EXPECT_EQ(main->HandleBrowserFailure(), BrowserFailure::Reconnect);
    ASSERT_EQ(browsers.size(), 2u);
    EXPECT_EQ(main->BrowserAttached, 1);
    EXPECT_EQ(browsers[1]->submits, 1);
    EXPECT_TRUE(main->Browser.Document == V(browsers[1]->doc));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(
        sink.messages[0].text, QStringLiteral("Internet Explorerから切断されています。接続し直します。"));
    EXPECT_TRUE(commandsEnabled());

    // no recorded error: nothing to do
    sink.messages.clear();
    // Zero means no recorded error.
    main->Browser.ErrorCode = 0;
    EXPECT_EQ(main->HandleBrowserFailure(), BrowserFailure::NoFailure);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(browsers.size(), 2u);
}

// -- the account dialog through the main window

// Answers the next modal account dialog with the given texts and OK or
// Cancel.
void AnswerAccountDialog(const QString& id, const QString& password, bool ok)
{
    // singleShot(0) runs on the next turn of the event loop, which is the modal loop of the dialog
    // SetYahooIDClick opens. ASSERT_NE here only leaves the lambda. Both password boxes get the
    // same text.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<TYahooIDDialog1*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->ID->setText(id);
        dialog->Password1->setText(password);
        dialog->Password2->setText(password);
        (ok ? dialog->OKBtn : dialog->CancelBtn)->click();
    });
}

TEST_F(LoginTest, ConfirmedAccountIsStoredWithThePasswordProtected)
{
    // The old account is stored protected, so the test shows the new account replacing it.
    setAccount("old_seller", main->ProtectedPassword("old-pass"));
    AnswerAccountDialog(QStringLiteral("new_seller"), QStringLiteral("new-pass"), true);
    main->SetYahooIDClick(nullptr);

    TIniFile ini(main->SystemIniPath);
    EXPECT_EQ(ini.ReadString("SYSTEM", "YAHOO_ID", ""), "new_seller");
    const AnsiString stored = ini.ReadString("SYSTEM", "PASSWORD", "");
    // System.ini holds the password only in protected form; UnprotectedPassword gives the typed
    // text back.
    EXPECT_TRUE(PasswordProtector::IsProtected(stored));
    EXPECT_EQ(main->UnprotectedPassword(stored), "new-pass");
    EXPECT_EQ(main->SystemValues->Values("YAHOO_ID"), "new_seller");
    EXPECT_EQ(main->SystemValues->Values("PASSWORD"), stored);
    EXPECT_TRUE(sink.messages.empty());

    // the next log-in uses the new account
    main->StartIEClick(nullptr);
    // The new account is now in SystemValues, so this log-in fills new-pass.
    EXPECT_EQ(browsers.at(0)->filled("passwd"), "new-pass");
}

TEST_F(LoginTest, CancelledAccountDialogWritesNothing)
{
    // The System.ini written in SetUp, byte for byte.
    const QByteArray before = [&] {
        QFile f(QString::fromStdString(main->SystemIniPath));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    AnswerAccountDialog(QStringLiteral("x"), QStringLiteral("y"), false);
    main->SetYahooIDClick(nullptr);
    QFile f(QString::fromStdString(main->SystemIniPath));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(main->SystemValues->Values("YAHOO_ID"), "practice_seller");
}

TEST_F(LoginTest, AccountChangeWithoutSystemIniSaysSo)
{
    // No dialog answer is queued, so the command must report the failed open without waiting in a
    // modal dialog.
    main->SystemIniPath = main->DataFolder + "missing/System.ini";
    main->SetYahooIDClick(nullptr);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, QStringLiteral("システム初期化ファイルのオープンに失敗しました。"));
    EXPECT_EQ(sink.messages[0].caption, QStringLiteral("エラー"));
    EXPECT_EQ(sink.messages[0].icon, MessageIcon::Error);
}

} // namespace
