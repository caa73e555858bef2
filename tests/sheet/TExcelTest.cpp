/*
 * Drives the driver against an office shared by the whole suite, once for each of the xlsx and xls
 * fixtures. The first test writes texts, formats, colours and a hyperlink, quits, and reads
 * everything back in a newly started office. It checks hyperlinks separately by loading the file
 * with the office's own calls. The second test checks the active cell after a selection, property
 * errors, SaveAs over an existing name and the older OpenNewSheets way to a new book.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <QFile>
#include <QFileInfo>

#include "automation/TExcel.h"
#include "platform/sheet/SheetOfficeImpl.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>

namespace {

// Converts a UTF-8 literal to the CP932 text the driver's write calls take.
AnsiString sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

std::string text(TExcel& excel, int row, int col)
{
    // Converts back to UTF-8, so results compare directly with the test's literals.
    return Cp932::toUtf8(excel.ReadCell(row, col).ToAnsi());
}

// The address of the hyperlink field in a cell of the first sheet of a
// workbook file, read with the office's own calls; "" when there is none.
std::string hyperlinkIn(SheetOffice& office, const QString& path, int row, int col)
{
    using namespace css;
    uno::Reference<frame::XComponentLoader> loader(office.impl().desktop, uno::UNO_QUERY_THROW);
    uno::Sequence<beans::PropertyValue> hidden(1);
    hidden.getArray()[0].Name = "Hidden";
    hidden.getArray()[0].Value <<= true;
    // The document is loaded hidden into a new frame, apart from any workbook the driver has open.
    auto document = loader->loadComponentFromURL(Uno::fileUrl(path), "_blank", 0, hidden);
    uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(document, uno::UNO_QUERY_THROW);
    uno::Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(0), uno::UNO_QUERY_THROW);
    uno::Reference<text::XTextFieldsSupplier> cell(
        sheet->getCellByPosition(col - 1, row - 1), uno::UNO_QUERY_THROW);
    auto fields = cell->getTextFields()->createEnumeration();
    rtl::OUString url;
    // Only the first text field of the cell is read. A cell with no field returns "".
    if (fields->hasMoreElements()) {
        uno::Reference<beans::XPropertySet> field(fields->nextElement(), uno::UNO_QUERY_THROW);
        field->getPropertyValue("URL") >>= url;
    }
    uno::Reference<util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(true);
    return Uno::toQString(url).toStdString();
}

// The driver on one office of the shared test bed; the application window
// is a fake one (the office runs headless).
class TExcelSheet : public ::testing::TestWithParam<const char*> {
protected:
    // One session serves every test of both parameters, so its office can outlive a single test.
    static void SetUpTestSuite() { s_session = new SheetSession(); }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }

    void SetUp() override
    {
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
    }

    void TearDown() override
    {
        auto office = s_session->lastOffice();
        // A test that stopped the office must not leave it stopped for the next one.
        if (office && office->running())
            ::kill(office->pid(), SIGCONT); // a test that stopped it must not leave it so
        // The call limit goes back to 10000 ms, so a shortened limit does not reach later tests.
        s_session->options.callLimit = std::chrono::milliseconds(10000);
    }

    // Starts the driver and opens a copy of the item workbook fixture.
    QString attach(TExcel& excel, const QString& name)
    {
        QString path = s_session->copyFixture(name);
        // EXPECT, not ASSERT, because gtest's ASSERT macros need a function that returns void, and
        // this one returns the path.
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

        // Text format on columns 1 and 3 keeps "00123" as written. Column 7 has no such format and
        // reads back "123".
        EXPECT_EQ(excel.SetColProperty(1, "NumberFormatLocal", "@"), 0);
        EXPECT_EQ(excel.SetColProperty(3, "NumberFormatLocal", "@"), 0);
        EXPECT_EQ(excel.WriteToCell(2, 1, "00123"), 0);
        EXPECT_EQ(excel.WriteToCell(2, 3, "2026/12/15 19:00:00"), 0);
        EXPECT_EQ(excel.WriteToCell(3, 2, sjis("ＤＶＤ－ＢＯＸ～①　改")), 0);
        EXPECT_EQ(excel.WriteToCell(3, 7, "00123"), 0); // a column without text format
        // Writing "" empties the cell, so it reads back "".
        EXPECT_EQ(excel.WriteToCell(2, 4, ""), 0);
        EXPECT_EQ(excel.WriteToHyperlinkCell(3, 5, "https://auctions.kiotu.test/item/x123"), 0);
        // The colour is checked in columns 9 and 1, away from any written cell, so it must cover
        // the whole row. Row 3 is coloured and then reset to none.
        EXPECT_EQ(excel.SetBackgroundColor(2, 35), 0);
        EXPECT_EQ(excel.SetBackgroundColor(3, 35), 0);
        EXPECT_EQ(excel.SetBackgroundColor(3, TExcel::xlColorIndexNone), 0);
        // Quit returns 0 only after the changes are kept, as the reads in the fresh office show.
        EXPECT_EQ(excel.Quit(), 0) << excel.ErrorMessage.toStdString();
        EXPECT_EQ(excel.Started, 0);
    }
    // Quit must have ended the office, so the reads below come from a new one.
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
    // Row 9 was never written, so the text format must cover the whole column. Column 2 never got
    // it.
    EXPECT_EQ(sheet.OlePropertyGet("Cells", 9, 1).OlePropertyGet("NumberFormatLocal").ToUtf8(), "@");
    EXPECT_EQ(sheet.OlePropertyGet("Cells", 9, 3).OlePropertyGet("NumberFormatLocal").ToUtf8(), "@");
    EXPECT_NE(sheet.OlePropertyGet("Cells", 9, 2).OlePropertyGet("NumberFormatLocal").ToUtf8(), "@");
    EXPECT_EQ(
        sheet.OlePropertyGet("Cells", 2, 9).OlePropertyGet("Interior").OlePropertyGet("ColorIndex").ToInt(),
        35);
    EXPECT_EQ(
        sheet.OlePropertyGet("Cells", 3, 1).OlePropertyGet("Interior").OlePropertyGet("ColorIndex").ToInt(),
        TExcel::xlColorIndexNone);
    // The cell text alone cannot tell a link from plain text, so the field is read from the saved
    // file.
    EXPECT_EQ(hyperlinkIn(*s_session->lastOffice(), path, 3, 5), "https://auctions.kiotu.test/item/x123");
    EXPECT_EQ(hyperlinkIn(*s_session->lastOffice(), path, 2, 5), "");
    EXPECT_EQ(excel.CloseBook(), 0);
    EXPECT_EQ(excel.Quit(), 0) << "a closed workbook holds nothing to save";
    EXPECT_EQ(excel.Started, 0);
}

TEST_P(TExcelSheet, ActiveCellSheetsAndNewBooks)
{
    TExcel excel;
    attach(excel, QString::fromLatin1(GetParam()));
    // A range selected from B5: the active cell is its first cell.
    excel.Sheet.OlePropertyGet("Range", Variant(QStringLiteral("B5:D7"))).OleProcedure("Select");
    EXPECT_EQ(excel.GetRowNumber(), 5);
    EXPECT_EQ(excel.GetColNumber(), 2);
    excel.Sheet.OlePropertyGet("Cells", 9, 6).OleProcedure("Select");
    EXPECT_EQ(excel.GetRowNumber(), 9);
    EXPECT_EQ(excel.GetColNumber(), 6);
    EXPECT_EQ(excel.SetActiveSheet(), 1);
    EXPECT_EQ(text(excel, 2, 2), "ブルーレイ　レコーダー　①～②");
    EXPECT_EQ(excel.GetWindowState(), TExcel::xlNormal);
    EXPECT_EQ(excel.SetWindowStateNormal(), 0);
    EXPECT_EQ(excel.SetEditInCellProperty(false), 0);
    EXPECT_EQ(excel.SetCellProperty(4, 2, "NumberFormatLocal", "@"), 0);
    // An unknown property name fails with -1 and sets UnknownName as the error code.
    EXPECT_EQ(excel.SetCellProperty(4, 2, "NoSuchProperty", "1"), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::UnknownName);

    // A new book saved under a name that exists: replaced (alerts off).
    EXPECT_EQ(excel.CloseBook(), 0);
    EXPECT_EQ(excel.OpenNewBook(), 0);
    excel.SetSheetNo(1);
    EXPECT_EQ(excel.WriteToCell(1, 1, Cp932::fromUtf8("収集 ①")), 0);
    // The saved name takes the fixture's suffix, so each parameter saves in its own format.
    QString saved = s_session->path(
        QStringLiteral("collection.") + QFileInfo(QString::fromLatin1(GetParam())).suffix());
    EXPECT_EQ(excel.SaveAs(QFile::encodeName(saved).constData()), 0) << excel.ErrorMessage.toStdString();
    EXPECT_EQ(excel.WriteToCell(1, 1, Cp932::fromUtf8("収集 ②")), 0);
    // The second SaveAs replaces the file of the first. The reopen must show the second text.
    EXPECT_EQ(excel.SaveAs(QFile::encodeName(saved).constData()), 0) << excel.ErrorMessage.toStdString();
    EXPECT_EQ(excel.CloseBook(), 0);
    EXPECT_EQ(excel.OpenFile(QFile::encodeName(saved).constData()), 0);
    excel.SetSheetNo(1);
    EXPECT_EQ(text(excel, 1, 1), "収集 ②");
    EXPECT_EQ(excel.CloseBook(), 0);

    // The older way to a new book: Book stays the collection.
    EXPECT_EQ(excel.OpenNewSheets(), 0);
    excel.SetSheetNo(1);
    EXPECT_EQ(excel.WriteToCell(2, 2, "b"), 0);
    EXPECT_EQ(text(excel, 2, 2), "b");
    EXPECT_EQ(excel.LiveCheck(), -1) << "the collection has no Save";
}

// Every TEST_P runs once for each of these fixtures.
INSTANTIATE_TEST_SUITE_P(Formats, TExcelSheet, ::testing::Values("item.xlsx", "item.xls"));

} // namespace
