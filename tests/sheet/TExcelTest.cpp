#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <QFile>
#include <QFileInfo>

#include "automation/TExcel.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

namespace {

AnsiString sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

std::string text(TExcel& excel, int row, int col)
{
    return Cp932::toUtf8(excel.ReadCell(row, col).ToAnsi());
}

// The driver on one office of the shared test bed; the application window
// is a fake one (the office runs headless).
class TExcelSheet : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { s_session = new SheetSession(); }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }

    void SetUp() override { windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT{0, 0, 800, 600}); }

    void TearDown() override
    {
        auto office = s_session->lastOffice();
        if (office && office->running())
            ::kill(office->pid(), SIGCONT);  // a test that stopped it must not leave it so
        s_session->options.callLimit = std::chrono::milliseconds(10000);
    }

    // Starts the driver and opens a copy of the item workbook fixture.
    QString attach(TExcel& excel, const QString& name)
    {
        QString path = s_session->copyFixture(name);
        EXPECT_EQ(excel.Startup(), 0);
        EXPECT_EQ(excel.OpenFile(QFile::encodeName(path).constData()), 0) << excel.ErrorMessage.toStdString();
        excel.SetSheetNo(1);
        return path;
    }

    static SheetSession* s_session;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
};

SheetSession* TExcelSheet::s_session = nullptr;

TEST_P(TExcelSheet, WrittenWorkbookReadsBackInAFreshOffice)
{
    QString path;
    {
        TExcel excel;
        path = attach(excel, QString::fromLatin1(GetParam()));
        // The fixture's own Japanese texts arrive as the program's 8-bit texts.
        EXPECT_EQ(text(excel, 2, 2), "ブルーレイ　レコーダー　①～②");
        EXPECT_EQ(text(excel, 1, 6), "開始価格");
        EXPECT_EQ(text(excel, 2, 6), "1000");
        EXPECT_EQ(text(excel, 4, 4), "");
        EXPECT_EQ(excel.ErrorCode, 0);

        EXPECT_EQ(excel.SetColProperty(1, "NumberFormatLocal", "@"), 0);
        EXPECT_EQ(excel.SetColProperty(3, "NumberFormatLocal", "@"), 0);
        EXPECT_EQ(excel.WriteToCell(2, 1, "00123"), 0);
        EXPECT_EQ(excel.WriteToCell(2, 3, "2026/12/15 19:00:00"), 0);
        EXPECT_EQ(excel.WriteToCell(3, 2, sjis("ＤＶＤ－ＢＯＸ～①　改")), 0);
        EXPECT_EQ(excel.WriteToCell(3, 7, "00123"), 0);  // a column without text format
        EXPECT_EQ(excel.WriteToCell(2, 4, ""), 0);
        EXPECT_EQ(excel.WriteToHyperlinkCell(3, 5, "https://auctions.kiotu.test/item/x123"), 0);
        EXPECT_EQ(excel.SetBackgroundColor(2, 35), 0);
        EXPECT_EQ(excel.SetBackgroundColor(3, 35), 0);
        EXPECT_EQ(excel.SetBackgroundColor(3, TExcel::xlColorIndexNone), 0);
        EXPECT_EQ(excel.Quit(), 0) << excel.ErrorMessage.toStdString();
        EXPECT_EQ(excel.Started, 0);
    }
    ASSERT_FALSE(s_session->lastOffice()->running());

    TExcel excel;
    EXPECT_EQ(excel.Startup(), 0);
    ASSERT_EQ(excel.OpenFile(QFile::encodeName(path).constData()), 0) << excel.ErrorMessage.toStdString();
    excel.SetSheetNo(1);
    EXPECT_EQ(text(excel, 2, 1), "00123");
    EXPECT_EQ(text(excel, 2, 3), "2026/12/15 19:00:00");
    EXPECT_EQ(text(excel, 3, 2), "ＤＶＤ－ＢＯＸ～①　改");
    EXPECT_EQ(text(excel, 3, 7), "123");
    EXPECT_EQ(text(excel, 2, 4), "");
    EXPECT_EQ(text(excel, 3, 5), "https://auctions.kiotu.test/item/x123");

    Variant sheet = excel.Sheet;
    EXPECT_EQ(sheet.OlePropertyGet("Cells", 9, 1).OlePropertyGet("NumberFormatLocal").ToUtf8(), "@");
    EXPECT_EQ(sheet.OlePropertyGet("Cells", 9, 3).OlePropertyGet("NumberFormatLocal").ToUtf8(), "@");
    EXPECT_NE(sheet.OlePropertyGet("Cells", 9, 2).OlePropertyGet("NumberFormatLocal").ToUtf8(), "@");
    EXPECT_EQ(sheet.OlePropertyGet("Cells", 2, 9).OlePropertyGet("Interior").OlePropertyGet("ColorIndex").ToInt(), 35);
    EXPECT_EQ(sheet.OlePropertyGet("Cells", 3, 1).OlePropertyGet("Interior").OlePropertyGet("ColorIndex").ToInt(),
              TExcel::xlColorIndexNone);
    EXPECT_EQ(excel.CloseBook(), 0);
    EXPECT_EQ(excel.Quit(), -1) << "the closed workbook cannot be saved";
}

INSTANTIATE_TEST_SUITE_P(Formats, TExcelSheet, ::testing::Values("item.xlsx", "item.xls"));

}  // namespace
