// The description add-on on the practice site's pages in headless
// Chromium: the seller's text appended to the description field of the
// relisting form shown, the field named by FieldsDefine.ini, and the
// messages for a page or a definitions file without that field.

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>

#include "automation/IECtrl.h"
#include "libs/sarvik/SetumeiTuikaMain.h"
#include "platform/vcl/Cp932.h"
#include "site/EndedAuctions.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"
#include "tests/support/SharedBrowserTest.h"

namespace {

const QString NoFieldOnPage
    = QStringLiteral("表示中のページに説明文の欄が有りません。\n出品ページか再出品ページで行って下さい。");

AnsiString Sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

class SetumeiTuikaMainTest : public SharedBrowserTest {
protected:
    void SetUp() override
    {
        writeDefinitions("SHOUHIN_TITLE=Title\r\nSHOUHIN_SETUMEI=Description\r\n");
        session().site().auctions().seed(EndedAuctions(3));
        session().site().reset();
    }

    void TearDown() override { SetSetumeiTuikaAnswerer(nullptr); }

    void writeDefinitions(const std::string& systemKeys)
    {
        std::ofstream(m_data.path() + "FieldsDefine.ini", std::ios::binary | std::ios::trunc)
            << "[SYSTEM]\r\nSECTION_NUM=0\r\n"
            << systemKeys;
    }

    void open(const std::string& path)
    {
        ASSERT_EQ(driver().NavigateComplete(session().site().itemHostUrl(path)), 0) << path;
    }

    void openRelisting() { open("/jp/show/resubmit?aID=t100000001"); }

    // The seller types `text` into the dialog and presses 追加 (or cancels).
    void answer(const QString& text, int result = QDialog::Accepted)
    {
        asked = 0;
        SetSetumeiTuikaAnswerer([this, text, result](QDialog& dialog) {
            ++asked;
            auto* edit = dialog.findChild<QPlainTextEdit*>("AddText");
            if (edit)
                edit->setPlainText(text);
            return edit ? result : int(QDialog::Rejected);
        });
    }

    AnsiString description() { return driver().GetFormValue(0, "Description"); }

    ScopedDataFolder m_data;
    RecordingMessageSink messages;
    int asked = 0;
};

} // namespace

// The text goes to the end of what the form holds, after a line break when
// the description does not end in one; cancelling or adding nothing leaves
// the field as it was.
TEST_F(SetumeiTuikaMainTest, AppendsTheTypedTextToTheFormsDescription)
{
    openRelisting();
    IECtrl& d = driver();
    ASSERT_EQ(d.SetFormValue(0, "Description", Sjis("動作確認済みです。")), 0);

    answer(QStringLiteral("送料は落札者様負担です。\n①～③を同梱します。"));
    EXPECT_EQ(SetumeiTuikaMain(&d), 1);
    EXPECT_EQ(asked, 1);
    const AnsiString once = Sjis("動作確認済みです。\n送料は落札者様負担です。\n①～③を同梱します。");
    EXPECT_EQ(description(), once);

    answer(QStringLiteral("追記"), QDialog::Rejected);
    EXPECT_EQ(SetumeiTuikaMain(&d), 0);
    answer(QString());
    EXPECT_EQ(SetumeiTuikaMain(&d), 0);
    EXPECT_EQ(description(), once);

    // a description that ends in a line break gets no second one; an empty
    // one gets none at all
    ASSERT_EQ(d.SetFormValue(0, "Description", Sjis("一行目\n")), 0);
    answer(QStringLiteral("二行目"));
    EXPECT_EQ(SetumeiTuikaMain(&d), 1);
    EXPECT_EQ(description(), Sjis("一行目\n二行目"));
    ASSERT_EQ(d.SetFormValue(0, "Description", ""), 0);
    EXPECT_EQ(SetumeiTuikaMain(&d), 1);
    EXPECT_EQ(description(), Sjis("二行目"));
    EXPECT_TRUE(messages.messages.empty());
}

// Without the field the seller is told why, the dialog never opens and the
// page is left alone.
TEST_F(SetumeiTuikaMainTest, APageOrDefinitionsWithoutTheFieldTellTheSeller)
{
    struct Case {
        const char* page;
        std::string systemKeys;
        QString message;
    };
    const Case cases[] = {
        // an item page has no form at all
        { "/jp/auction/t100000001", "SHOUHIN_SETUMEI=Description\r\n", NoFieldOnPage },
        // the definitions name a field the relisting form lacks
        { "/jp/show/resubmit?aID=t100000002", "SHOUHIN_SETUMEI=ItemText\r\n", NoFieldOnPage },
        { "/jp/show/resubmit?aID=t100000003", "SHOUHIN_TITLE=Title\r\n",
            QStringLiteral("FieldsDefine.iniに説明文の欄(SHOUHIN_SETUMEI)が有りません。") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        writeDefinitions(c.systemKeys);
        open(c.page);
        const AnsiString before = description();
        messages.messages.clear();
        answer(QStringLiteral("追記"));
        EXPECT_EQ(SetumeiTuikaMain(&driver()), -1);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, c.message);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(description(), before);
    }
    EXPECT_EQ(SetumeiTuikaMain(nullptr), -1);
}
