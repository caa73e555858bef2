/*
 * Tests for TYahooIDDialog1, which edits an id and password owned by the caller through pointers.
 * OK checks the fields in a fixed order and shows at most one plain message through the recording
 * sink. It writes back to the caller's strings only when every check passes. "0000" works both as
 * the marker for an unset value and as a sentinel showing that nothing was written.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "app/TYahooIDDialog1.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

TEST(YahooIDDialogTest, OkChecksInOrderAndStoresOnlyWhenAllPass)
{
    struct Case {
        const char* id;
        const char* password1;
        const char* password2;
        QString message; // "" when OK passes
    };
    // The id is checked first, even when the passwords are filled in. An empty Password1 is
    // reported before any mismatch. An empty Password2 after a nonempty Password1 counts as a
    // mismatch, and the comparison is case-sensitive.
    const Case cases[] = {
        { "", "", "", QStringLiteral("YahooIDが入力されていません") },
        { "", "pw", "pw", QStringLiteral("YahooIDが入力されていません") },
        { "seller", "", "", QStringLiteral("パスワードが入力されていません") },
        { "seller", "pw", "pW", QStringLiteral("パスワードが一致しません") },
        { "seller", "pw", "", QStringLiteral("パスワードが一致しません") },
        { " 出品者 ", "p w", "p w", "" }, // no trimming
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh sink for each case keeps messages from earlier rows out of the count.
        RecordingMessageSink sink;
        // Seeding "0000" means the dialog starts with empty fields, and any write-back becomes
        // visible.
        AnsiString id = "0000", password = "0000";
        TYahooIDDialog1 dialog(nullptr, &id, &password);
        dialog.ID->setText(QString::fromUtf8(c.id));
        dialog.Password1->setText(QString::fromUtf8(c.password1));
        dialog.Password2->setText(QString::fromUtf8(c.password2));
        // Validation runs during the click, so the results can be checked right away.
        dialog.OKBtn->click();

        if (c.message.isEmpty()) {
            EXPECT_TRUE(sink.messages.empty());
            EXPECT_EQ(dialog.result(), 1);
            // Stored values are the CP932 form of the typed text, with leading and trailing spaces
            // kept.
            EXPECT_EQ(id, Cp932::fromUtf8(c.id));
            EXPECT_EQ(password, Cp932::fromUtf8(c.password1));
        } else {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].text, c.message);
            EXPECT_TRUE(sink.messages[0].plain);
            EXPECT_EQ(id, "0000");
            EXPECT_EQ(password, "0000");
            EXPECT_EQ(dialog.ID->text(), QString::fromUtf8(c.id)); // what was typed stays
        }
    }
}

TEST(YahooIDDialogTest, PrefillsUnlessEitherValueIsNotSet)
{
    struct Case {
        AnsiString id, password;
        QString shownId, shownPassword;
    };
    // The fields are prefilled only when neither value is "0000"; if either one is unset, both
    // stay blank.
    const Case cases[] = {
        { "seller", "pw", "seller", "pw" },
        { "0000", "pw", "", "" },
        { "seller", "0000", "", "" },
    };
    for (const auto& c : cases) {
        AnsiString id = c.id, password = c.password;
        TYahooIDDialog1 dialog(nullptr, &id, &password);
        EXPECT_EQ(dialog.ID->text(), c.shownId);
        EXPECT_EQ(dialog.Password1->text(), c.shownPassword);
        // Password2 is never prefilled, which is why pressing OK below without retyping fails as a
        // mismatch.
        EXPECT_TRUE(dialog.Password2->text().isEmpty());
        EXPECT_EQ(dialog.Password1->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.Password2->echoMode(), QLineEdit::Password);
    }

    // OK without retyping the prefilled password
    RecordingMessageSink sink;
    AnsiString id = "seller", password = "pw";
    TYahooIDDialog1 dialog(nullptr, &id, &password);
    dialog.OKBtn->click();
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, QStringLiteral("パスワードが一致しません"));
}

TEST(YahooIDDialogTest, CancelStoresNothing)
{
    AnsiString id = "seller", password = "pw";
    TYahooIDDialog1 dialog(nullptr, &id, &password);
    dialog.ID->setText(QStringLiteral("other"));
    dialog.Password2->setText(QStringLiteral("pw"));
    dialog.CancelBtn->click();
    // Cancel gives a result other than 1 and leaves the caller's id untouched, even though the
    // field was edited.
    EXPECT_NE(dialog.result(), 1);
    EXPECT_EQ(id, "seller");
}

} // namespace
