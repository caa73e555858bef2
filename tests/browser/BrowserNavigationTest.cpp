// Navigations through the browser server: busy from a click's navigation
// on, elements of a page that has gone, exact names and values (quotes,
// </script>, CP932) on their way to the site and back.

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/BareCdp.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/ErrorCodes.h"
#include "tests/support/Wait.h"

namespace {

// Every test in this file uses the one shared session, so they share its practice site, its
// profile root and its records.
BrowserSession& session()
{
    return BrowserSession::Shared();
}

Variant& browser()
{
    // The browser starts on the first call and stays in a function-local static. All tests
    // therefore drive the same window, and each test's navigation replaces whatever page the test
    // before it left.
    static Variant ie = session().startBrowser();
    return ie;
}

// Scans the visible top-level Qt widgets for the chooser's exact window title. It returns null
// while no such dialog is shown, which is what the waitUntil calls below poll on.
QWidget* fileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("アップロードするファイルの選択"))
            return w;
    return nullptr;
}

// Sends one key press over DevTools as a keyDown then a keyUp with the same key, code and virtual
// key code. Text goes only on keyDown and only when non-empty, so Tab (empty text) types nothing
// while space types a space.
void key(BareCdp& cdp, const char* keyName, const char* code, int vk, const char* text)
{
    for (const char* type : { "keyDown", "keyUp" }) {
        nlohmann::json event
            = { { "type", type }, { "key", keyName }, { "code", code }, { "windowsVirtualKeyCode", vk } };
        if (std::string(type) == "keyDown" && *text)
            event["text"] = text;
        cdp.call("Input.dispatchKeyEvent", event);
    }
}

// Ready only when both hold: Busy is false and the document's ReadyState is "complete".
bool complete()
{
    return !browser().OlePropertyGet("Busy").ToBool()
        && browser().OlePropertyGet("Document").OlePropertyGet("ReadyState").ToString() == "complete";
}

// A timeout is recorded as a non-fatal failure tagged with the path, and the Document is still
// returned, so the calling test goes on and fails on its own checks.
Variant open(const std::string& path)
{
    browser().OleProcedure("Navigate2", Variant::FromUtf8(session().site().siteUrl(path)));
    EXPECT_TRUE(waitUntil(complete)) << path;
    return browser().OlePropertyGet("Document");
}

// Looks the form up by index through all.tags("form"), then the name within that form only. Equal
// names in other forms are not reached.
Variant element(const Variant& doc, int form, const QString& name)
{
    return doc.OlePropertyGet("all")
        .OleFunction("tags", QStringLiteral("form"))
        .OleFunction("item", form)
        .OleFunction("item", name);
}

} // namespace

TEST(BrowserNavigation, ClickThatNavigatesIsBusyAtOnceAndOldElementsDisconnect)
{
    // title and all are taken from this page before any navigation, so the disconnection checks
    // further down refer to this page's objects.
    Variant doc = open("/fixture/elements");
    Variant title = element(doc, 0, QStringLiteral("Title"));
    Variant all = doc.OlePropertyGet("all");

    // A button that changes the page in place: not busy.
    element(doc, 0, QStringLiteral("auc_insertion_ok")).OleProcedure("click");
    // Read immediately after the in-place click with no waiting: a click that changes the page
    // without navigating must leave Busy false.
    EXPECT_FALSE(browser().OlePropertyGet("Busy").ToBool());
    EXPECT_EQ(element(doc, 0, QStringLiteral("clicked")).OlePropertyGet("value").ToString(), "1");

    // A submit button: busy as soon as the click returns.
    element(doc, 0, QStringLiteral("send2")).OleProcedure("click");
    // Also read with no waiting. The navigation started by the submit must already show as Busy
    // when click returns.
    EXPECT_TRUE(browser().OlePropertyGet("Busy").ToBool());
    ASSERT_TRUE(waitUntil(complete));
    EXPECT_EQ(doc.OlePropertyGet("title").ToString(), "送信されました");
    // The site records the name and value of the button that sent the form, so send2's value shows
    // that this button was the one sent.
    EXPECT_EQ(session().site().records("fixture_submit").back().field("send2"), "送信２");

    // The element of the page that has gone is disconnected, also when the
    // same address is shown again: it never reads the new page's element.
    EXPECT_EQ(codeOf([&] { title.OlePropertyGet("value"); }), HResult::Disconnected);
    EXPECT_EQ(codeOf([&] { all.OleFunction("tags", QStringLiteral("form")); }), HResult::Disconnected);
    // The same address again gives a new page. The old element stays disconnected for both reading
    // and writing, while a fresh lookup reads the new page's initial value.
    doc = open("/fixture/elements");
    EXPECT_EQ(codeOf([&] { title.OlePropertyGet("value"); }), HResult::Disconnected);
    EXPECT_EQ(codeOf([&] { title.OlePropertySet("value", QStringLiteral("x")); }), HResult::Disconnected);
    EXPECT_EQ(element(doc, 0, QStringLiteral("Title")).OlePropertyGet("value").ToString(), "初期値");
}

TEST(BrowserNavigation, SubmitSendsNoButtonAndRunsNoOnsubmit)
{
    Variant doc = open("/fixture/elements");
    Variant forms = doc.OlePropertyGet("all").OleFunction("tags", QStringLiteral("form"));
    // submit() on the second form. The site must see no value for the form's button go, and form2
    // must arrive empty, which the test takes as proof that onsubmit did not run.
    forms.OleFunction("item", 1).OleProcedure("submit", 0);
    EXPECT_TRUE(browser().OlePropertyGet("Busy").ToBool());
    ASSERT_TRUE(waitUntil(complete));
    SiteRecord sent = session().site().records("fixture_submit").back();
    EXPECT_EQ(sent.field("form"), "second");
    EXPECT_FALSE(sent.hasField("go"));
    EXPECT_EQ(sent.field("form2"), "") << "onsubmit must not run";
}

TEST(BrowserNavigation, AwkwardAndCp932TextsRoundTripExactly)
{
    // The name mixes both quote kinds, a backslash and a closing script tag. A lookup that pasted
    // names into script text unescaped would break here or run the text.
    const QString awkwardName = QString::fromUtf8("q\"uo'te\\</script><b>");
    Variant doc = open("/fixture/elements");
    Variant field = element(doc, 0, awkwardName);
    ASSERT_FALSE(field.IsNull());
    EXPECT_EQ(field.OlePropertyGet("value").ToUtf8(), "v\"al'ue\\</script>`${x}`");

    struct Case {
        const char* name;
        std::string value; // UTF-8
    };
    // Each value is written as CP932 bytes and must be read back as the same bytes. It must also
    // reach the site unchanged, except for Description's line break.
    const Case cases[] = {
        { "q\"uo'te\\</script><b>", "\"); document.title='x'; (\" \\ </script><script>" },
        { "Title", "～∥－￠￡￢―①髙 半角ｶﾅ" },
        { "Description", "一行目\n二行目 ' \" ` ${1}" },
    };
    for (const Case& c : cases) {
        // In as the program's CP932 text, as the driver passes it.
        element(doc, 0, QString::fromUtf8(c.name))
            .OlePropertySet("value", Variant::FromAnsi(Cp932::fromUtf8(c.value)));
        // Compared as CP932 bytes with ToAnsi, not as Unicode strings, so any character lost or
        // changed by the conversion fails the check.
        EXPECT_EQ(element(doc, 0, QString::fromUtf8(c.name)).OlePropertyGet("value").ToAnsi(),
            Cp932::fromUtf8(c.value))
            << c.name;
    }
    // The title is the fixture's own. Had a value run as script, the first case would have changed
    // it.
    EXPECT_EQ(doc.OlePropertyGet("title").ToString(), "要素 \"テスト\"") << "no value ran as script";
    doc.OlePropertyGet("all")
        .OleFunction("tags", QStringLiteral("form"))
        .OleFunction("item", 0)
        .OleProcedure("submit", 0);
    ASSERT_TRUE(waitUntil(complete));
    SiteRecord sent = session().site().records("fixture_submit").back();
    for (const Case& c : cases) {
        std::string expected = c.value;
        // Only Description's expected text differs from what was written. The other fields must
        // arrive byte for byte.
        if (std::string(c.name) == "Description")
            expected = "一行目\r\n二行目 ' \" ` ${1}"; // the browser's own CR LF in text areas
        EXPECT_EQ(sent.field(c.name), expected) << c.name;
    }

    // A page in the legacy encoding reads as the same CP932 bytes.
    doc = open("/fixture/cp932");
    // Values on a page served in CP932 must give the same bytes as the UTF-8 text converted to
    // CP932.
    EXPECT_EQ(element(doc, 0, QStringLiteral("名前")).OlePropertyGet("value").ToAnsi(),
        Cp932::fromUtf8("全角～テキスト－①"));
    EXPECT_EQ(doc.OleFunction("getElementById", QStringLiteral("text"))
                  .OlePropertyGet("firstChild")
                  .OlePropertyGet("nodeValue")
                  .ToAnsi(),
        Cp932::fromUtf8("表示～文字"));
}

TEST(BrowserNavigation, FileInputTakesTabThenSpaceAndOurDialogSetsTheFile)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("写真1.jpg"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The contents are arbitrary; only the file name is checked afterwards.
    file.write("\xFF\xD8\xFF\xE0 not really a picture");
    file.close();

    Variant doc = open("/fixture/elements");
    Variant input = element(doc, 0, QStringLiteral("ImageFile1"));
    BareCdp cdp(session().profileRoot());
    // Reads focus straight from the page over DevTools rather than through the object model under
    // test.
    auto activeName = [&] { return cdp.evaluate("document.activeElement.name")["value"].get<std::string>(); };

    // The first Tab stays on the input ("its browse button"), space opens
    // the chooser: the program's own dialog, and busy while it is open.
    input.OleProcedure("focus");
    key(cdp, "Tab", "Tab", 9, "");
    EXPECT_EQ(activeName(), "ImageFile1");
    key(cdp, " ", "Space", 32, " ");
    ASSERT_TRUE(waitUntil([] { return fileDialog() != nullptr; }, 5000));
    EXPECT_TRUE(browser().OlePropertyGet("Busy").ToBool());
    QWidget* dialog = fileDialog();
    // The dialog's file name edit is found by its object name "FileName", and Open closes the
    // dialog. Busy must then clear within 5 s.
    dialog->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText(picture);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    ASSERT_TRUE(waitUntil([] { return !browser().OlePropertyGet("Busy").ToBool(); }, 5000));
    EXPECT_EQ(input.OlePropertyGet("files").OlePropertyGet("length").ToInt(), 1);
    EXPECT_EQ(input.OlePropertyGet("files").OleFunction("item", 0).OlePropertyGet("name").ToString(),
        QStringLiteral("写真1.jpg"));

    // Cancelled: nothing changes, the browser is not busy any more.
    cdp.call("Runtime.evaluate",
        { { "expression", "document.getElementsByName('ImageFile1')[0].click()" }, { "userGesture", true } });
    // The second chooser is opened by a script click. userGesture is set so the page treats the
    // click as a user action.
    ASSERT_TRUE(waitUntil([] { return fileDialog() != nullptr; }, 5000));
    fileDialog()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    ASSERT_TRUE(waitUntil([] { return !browser().OlePropertyGet("Busy").ToBool(); }, 5000));
    // Cancelling keeps the file chosen before, so the count stays at 1.
    EXPECT_EQ(input.OlePropertyGet("files").OlePropertyGet("length").ToInt(), 1);

    // A second Tab leaves the input.
    input.OleProcedure("focus");
    key(cdp, "Tab", "Tab", 9, "");
    // From focus, the first Tab stays on the input and the second moves focus elsewhere.
    key(cdp, "Tab", "Tab", 9, "");
    EXPECT_NE(activeName(), "ImageFile1");
}
