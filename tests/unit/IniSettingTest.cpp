/*
 * Drives the field-definition editor through a scripted answerer that edits the dialog and presses
 * one of its buttons. It then checks IniSetting's return code, the bytes left in FieldsDefine.ini
 * and any message shown. Each test writes a fresh file in its own data folder, and accepted
 * changes are read back through TShuppinFields. Cancel, no change and an invalid entry give 0 and
 * leave the file's bytes as they were, and a missing file gives 0 with a message. An accepted
 * change gives 1 and keeps comments and keys the dialog does not know.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "app/commands/TShuppinFields.h"
#include "libs/quenta/IniSetting.h"
#include "libs/quenta/IniSettingDialog.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"
#include "tests/support/ScopedIniSettingAnswerer.h"

namespace {

// FieldsDefine.ini in the data folder of one test, with a comment and
// keys the dialog does not know.
class OptionFile {
public:
    // Two sections: SECTION1 holds StartPrice 1000 and BidOrBuyPrice 3000, which the price
    // positions (section 1, items 1 and 2) point at, and SECTION2 holds one bank row. EDITOR_NOTE,
    // MEMO and the [EXTRA] section are keys the dialog must carry through.
    OptionFile()
    {
        write({ "; listing fields", "[SYSTEM]", "SECTION_NUM=2", "SHOUHIN_TITLE=Title",
            "SHOUHIN_SETUMEI=Description", "KAISI_PRICE_SEC_POS=1", "KAISI_PRICE_ITEM_POS=1",
            "KIBOU_PRICE_SEC_POS=1", "KIBOU_PRICE_ITEM_POS=2", "BANK_NAME_NUM=1", "SONOTA_KESSAI_NUM=1",
            "BANK_DEFAULT_NUM=1", "KESSAI_DEFAULT_NUM=1", "EDITOR_NOTE=keep me", "[SECTION1]", "NUM=2",
            "NAME1=StartPrice", "TYPE1=TEXT", "VALUE1=1000", "NAME2=BidOrBuyPrice", "TYPE2=TEXT",
            "VALUE2=3000", "[SECTION2]", "NUM=1", "NAME1=BankName1", "TYPE1=TEXT", "VALUE1=練習銀行",
            "MEMO=section note", "[EXTRA]", "OTHER=1" });
    }
    // Built by plain concatenation, so the data folder's path is expected to end in a separator.
    std::string path() const { return m_data.path() + "FieldsDefine.ini"; }

    // Writes CP932 lines ending in CRLF, replacing any earlier contents.
    void write(const std::vector<std::string>& lines) const
    {
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << Cp932::fromUtf8(line) << "\r\n";
    }

    std::string bytes() const
    {
        std::ifstream in(path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Requiring CRLF after the text anchors the line's end, so a longer value such as
    // NAME1=BankName10 would not match; the start of the line is not anchored.
    bool has(const std::string& utf8Line) const
    {
        return bytes().find(Cp932::fromUtf8(utf8Line) + "\r\n") != std::string::npos;
    }

private:
    ScopedDataFolder m_data;
};

// The cell must already hold an item.
void setCell(QTableWidget* table, int row, int column, const QString& text)
{
    table->item(row, column)->setText(text);
}

// Edits through the answerer, then the dialog's own buttons close it.
int answerWith(
    OptionFile& file, std::function<void(IniSettingDialog&)> edit, const char* closeWith = "OkButton")
{
    // Stands in for the user: it gets the shown dialog, applies the edit, clicks the named button
    // and returns the dialog's result.
    ScopedIniSettingAnswerer answerer([edit, closeWith](QDialog& dialog) {
        auto& options = static_cast<IniSettingDialog&>(dialog);
        edit(options);
        dialog.findChild<QPushButton*>(closeWith)->click();
        return dialog.result();
    });
    return IniSetting(file.path().c_str());
}

} // namespace

// Section tables keep the value in column 2, and each SYSTEM key has a line edit named after it.
TEST(IniSetting, ShowsEverySectionAndTheSystemKeys)
{
    OptionFile file;
    RecordingMessageSink sink;
    int sections = 0;
    QString bank, title;
    answerWith(
        file,
        [&](IniSettingDialog& dialog) {
            sections = dialog.SectionCount();
            bank = dialog.SectionTable(1)->item(0, 2)->text();
            title = dialog.findChild<QLineEdit*>("SHOUHIN_TITLE")->text();
        },
        "CancelButton");
    EXPECT_EQ(sections, 2);
    EXPECT_EQ(bank, QString::fromUtf8("練習銀行"));
    EXPECT_EQ(title, "Title");
}

TEST(IniSetting, CancelOrNoChangeLeavesTheFileAndGivesZero)
{
    OptionFile file;
    RecordingMessageSink sink;
    const std::string before = file.bytes();
    // Cancel after an edit writes nothing, and so do OK without edits and an edit undone before
    // OK.
    EXPECT_EQ(answerWith(
                  file, [](IniSettingDialog& d) { setCell(d.SectionTable(0), 0, 2, "5"); }, "CancelButton"),
        0);
    EXPECT_EQ(answerWith(file, [](IniSettingDialog&) {}), 0);
    // Edited and edited back is no change either.
    EXPECT_EQ(answerWith(file,
                  [](IniSettingDialog& d) {
                      setCell(d.SectionTable(0), 0, 2, "5");
                      setCell(d.SectionTable(0), 0, 2, "1000");
                  }),
        0);
    EXPECT_EQ(file.bytes(), before);
    EXPECT_TRUE(sink.messages.empty());
}

// The changes come back through the definitions' own reader; what the
// dialog does not know stays.
TEST(IniSetting, WritesTheDefinitionFormatAndKeepsUnknownKeys)
{
    OptionFile file;
    RecordingMessageSink sink;
    // Raises BANK_NAME_NUM to 2, rewrites the bank row and adds a second bank row, then adds a
    // third section with one COMBO row. Read back, this is 2 + 2 + 1 = 5 definitions in file
    // order, with BankName2 at index 3 and the COMBO row at index 4.
    int result = answerWith(file, [](IniSettingDialog& d) {
        d.findChild<QLineEdit*>("BANK_NAME_NUM")->setText("2");
        QTableWidget* banks = d.SectionTable(1);
        setCell(banks, 0, 2, QString::fromUtf8("練習銀行 本店 普通 1111111"));
        // AddRow works on the section selected in the list, here SECTION2.
        d.findChild<QListWidget*>("Sections")->setCurrentRow(1);
        banks->setCurrentCell(0, 0);
        d.AddRow();
        setCell(banks, 1, 0, "BankName2");
        setCell(banks, 1, 2, QString::fromUtf8("代金引換"));
        // The new section becomes the current one, so the next AddRow fills SectionTable(2).
        d.AddSection();
        d.AddRow();
        setCell(d.SectionTable(2), 0, 0, "ItemStatus");
        setCell(d.SectionTable(2), 0, 1, "COMBO");
        setCell(d.SectionTable(2), 0, 2, "2");
    });
    ASSERT_EQ(result, 1);
    EXPECT_TRUE(file.has("; listing fields"));
    EXPECT_TRUE(file.has("EDITOR_NOTE=keep me"));
    EXPECT_TRUE(file.has("MEMO=section note"));
    EXPECT_TRUE(file.has("OTHER=1"));
    EXPECT_TRUE(file.has("SECTION_NUM=3"));

    TShuppinFields fields(nullptr);
    ASSERT_EQ(fields.LoadDefinition(), 0);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(fields.Count, 5);
    EXPECT_EQ(fields.BankNameNum, 2);
    EXPECT_EQ(fields.Definitions[2].Value, Cp932::fromUtf8("練習銀行 本店 普通 1111111"));
    EXPECT_EQ(fields.Definitions[3].Name, "BankName2");
    EXPECT_EQ(fields.Definitions[3].Value, Cp932::fromUtf8("代金引換"));
    EXPECT_EQ(fields.Definitions[4].Kind, TShuppinFields::KindCombo);
    // Prices come from the unchanged SECTION1 positions: item 1 is definition 0 and item 2 is
    // definition 1.
    EXPECT_EQ(fields.StartPriceIndex, 0);
    EXPECT_EQ(fields.BuyPriceIndex, 1);
}

// Texts the file's reader would trim or unquote come back as typed.
TEST(IniSetting, ValuesWithQuotesSpacesAndMarkupComeBackAsTyped)
{
    // Values the file reader would trim or unquote, plus markup, a '=' and a lone quote, must be
    // written so that the definition reader returns them exactly.
    const char* values[]
        = { "\"quoted\"", "  spaced  ", "'</script><script>alert(1)</script>'", "a=b;c", "\"half" };
    OptionFile file;
    RecordingMessageSink sink;
    ASSERT_EQ(answerWith(file,
                  [&](IniSettingDialog& d) {
                      d.findChild<QListWidget*>("Sections")->setCurrentRow(1);
                      for (const char* value : values) {
                          d.AddRow();
                          QTableWidget* table = d.SectionTable(1);
                          setCell(table, table->rowCount() - 1, 0, "Field");
                          setCell(table, table->rowCount() - 1, 2, value);
                      }
                  }),
        1);

    TShuppinFields fields(nullptr);
    ASSERT_EQ(fields.LoadDefinition(), 0);
    // The 3 existing definitions plus the 5 added rows, which follow at indexes 3 to 7.
    ASSERT_EQ(fields.Count, 3 + 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fields.Definitions[3 + i].Value, values[i]);
}

// Removing StartPrice renumbers SECTION1, leaving NAME1=BidOrBuyPrice and no NAME2. Removing
// SECTION2 drops its NAME keys and sets SECTION_NUM to 1, while its MEMO stays. One definition
// remains, valued 3000.
TEST(IniSetting, RemovedRowsAndSectionsLoseOnlyTheirDefinitionKeys)
{
    OptionFile file;
    RecordingMessageSink sink;
    ASSERT_EQ(answerWith(file,
                  [](IniSettingDialog& d) {
                      d.SectionTable(0)->setCurrentCell(0, 0);
                      d.RemoveRow(); // StartPrice goes, BidOrBuyPrice becomes item 1
                      d.findChild<QListWidget*>("Sections")->setCurrentRow(1);
                      d.RemoveSection();
                  }),
        1);
    EXPECT_TRUE(file.has("SECTION_NUM=1"));
    EXPECT_TRUE(file.has("NAME1=BidOrBuyPrice"));
    EXPECT_FALSE(file.has("NAME2=BidOrBuyPrice"));
    EXPECT_FALSE(file.has("NAME1=BankName1"));
    EXPECT_TRUE(file.has("MEMO=section note"));

    TShuppinFields fields(nullptr);
    ASSERT_EQ(fields.LoadDefinition(), 0);
    EXPECT_EQ(fields.Count, 1);
    EXPECT_EQ(fields.Definitions[0].Value, "3000");
}

// Each invalid entry makes OK show one warning and keep the dialog open, so IniSetting gives 0 and
// the file is unchanged.
TEST(IniSetting, EntriesTheReaderCannotTakeKeepTheDialogOpen)
{
    struct Case {
        const char* what;
        std::function<void(IniSettingDialog&)> edit;
        const char* text;
    };
    const Case cases[] = {
        { "count not a number",
            [](IniSettingDialog& d) { d.findChild<QLineEdit*>("BANK_NAME_NUM")->setText("x"); },
            "BANK_NAME_NUMには0以上の整数を入力して下さい。" },
        { "empty title name",
            [](IniSettingDialog& d) { d.findChild<QLineEdit*>("SHOUHIN_TITLE")->setText(" "); },
            "SHOUHIN_TITLEを入力して下さい。" },
        { "list index not a number",
            [](IniSettingDialog& d) {
                // A COMBO row takes a list index as its value, so the text "second" is rejected.
                setCell(d.SectionTable(0), 1, 1, "COMBO");
                setCell(d.SectionTable(0), 1, 2, "second");
            },
            "SECTION1の2行目の値には0から始まる番号を入力して下さい。" },
        { "line break in a value", [](IniSettingDialog& d) { setCell(d.SectionTable(1), 0, 2, "a\nb"); },
            "SECTION2の1行目に改行は使えません。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file and sink for each case keep the comparisons to that case.
        OptionFile file;
        RecordingMessageSink sink;
        const std::string before = file.bytes();
        EXPECT_EQ(answerWith(file, c.edit), 0);
        EXPECT_EQ(file.bytes(), before);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(sink.messages[0].icon, MessageIcon::Warning);
    }
}

// Without the file, IniSetting shows one message naming it and returns 0.
TEST(IniSetting, MissingFileGivesZero)
{
    OptionFile file;
    RecordingMessageSink sink;
    std::remove(file.path().c_str());
    EXPECT_EQ(IniSetting(file.path().c_str()), 0);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, QString::fromUtf8("FieldsDefine.iniがありません。"));
}
