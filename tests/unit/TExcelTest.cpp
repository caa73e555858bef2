/*
 * Checks the TExcel automation driver against a fake Excel server and a fake window system,
 * observing it only through the fake objects' call logs and the messages a recording sink
 * collects. Startup must find a window with the application's title, show Excel and remove that
 * window's close item. Opening a book needs a started driver. Every operation clears the previous
 * error when it is entered, and without an Excel it records an automation error and returns a
 * failure value. Saving paths run with alerts off, and a Quit whose Save fails leaves every handle
 * in place so a later Quit can still succeed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "automation/TExcel.h"
#include "platform/ole/HResult.h"
#include "platform/ole/ServerFacts.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/unit/ExcelFakes.h"

namespace {

// Startup looks for a window with this title; without one it returns -1, as the startup-failure
// test shows.
const QString ExcelTitle = QString::fromUtf8(SheetApplicationWindowTitle);

// The fakes are declared before the driver, so they are constructed before it and destroyed after
// it, and they outlive every call the driver makes.
class TExcelTest : public ::testing::Test {
protected:
    // A driver started on the fake server with its workbook open and the
    // first sheet current.
    void startWithWorkbook()
    {
        // The window has to exist before Startup runs, because Startup looks it up then.
        windows.addWindow(ExcelTitle, RECT { 0, 0, 800, 600 });
        // An ASSERT in a void helper returns only from the helper, so a test that calls it goes on
        // after a failed start.
        ASSERT_EQ(excel.Startup(), 0);
        ASSERT_EQ(excel.OpenFile("/data/items.xlsx"), 0);
        // Choosing sheet 1 makes Sheet the fake's single sheet, which later checks compare
        // against.
        excel.SetSheetNo(1);
    }

    FakeExcel fake;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    TExcel excel;
};

// A successful start returns 0, sets Started to 1, keeps the found window in Wnd and shows no
// message.
TEST_F(TExcelTest, StartupShowsExcelTakesItsWindowAndItsCloseItem)
{
    HWND window = windows.addWindow(ExcelTitle, RECT { 0, 0, 800, 600 });
    EXPECT_EQ(excel.Startup(), 0);
    EXPECT_EQ(excel.Started, 1);
    EXPECT_EQ(excel.Wnd, window);
    EXPECT_TRUE(fake.app->value("Visible").ToBool());
    EXPECT_TRUE(windows.window(window).closeRemoved);
    // After Startup, Book holds the Workbooks collection rather than a workbook; OpenFile is what
    // reaches the workbook itself.
    EXPECT_EQ(excel.Book.Object(), fake.workbooks);
    EXPECT_TRUE(messages.messages.empty());
}

// The two start failures are told apart by their messages: a missing window gives an error box
// with its own caption, while a missing server gives a plain message.
TEST_F(TExcelTest, StartupFailuresTellTheirOwnMessages)
{
    // No window with the application's title: told, and Excel stays.
    EXPECT_EQ(excel.Startup(), -1);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Excelの起動に失敗しました"));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("ERROR"));
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(excel.Started, 0);

    // No server at all.
    OleServerRegistry::instance().unregisterServer("Excel.Application");
    EXPECT_EQ(excel.Startup(), -1);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].text, QStringLiteral("EXCELが起動できませんでした"));
    EXPECT_TRUE(messages.messages[1].plain);
    EXPECT_TRUE(excel.Excel.IsEmpty());
}

// All three opening calls give the same request to start Excel, and the empty Workbooks log proves
// they are refused before any automation call.
TEST_F(TExcelTest, OpeningBeforeStartOrWithoutNameIsRefusedWithAMessage)
{
    EXPECT_EQ(excel.OpenFile("/data/items.xlsx"), -1);
    EXPECT_EQ(excel.OpenNewBook(), -1);
    EXPECT_EQ(excel.OpenNewSheets(), -1);
    ASSERT_EQ(messages.messages.size(), 3u);
    for (const auto& m : messages.messages)
        EXPECT_EQ(m.text, QStringLiteral("Excelを起動してください"));
    EXPECT_TRUE(fake.workbooks->log.empty());

    windows.addWindow(ExcelTitle, RECT { 0, 0, 800, 600 });
    ASSERT_EQ(excel.Startup(), 0);
    // Once Excel is started, a null file name is refused with a different message.
    EXPECT_EQ(excel.OpenFile(nullptr), -1);
    EXPECT_EQ(messages.messages.back().text, QStringLiteral("ファイル名を指定してください。"));
}

// Every operation on a driver that has no Excel (never started, or quit)
// fails like an automation error: recorded, failure value, no message.
TEST_F(TExcelTest, OperationsOnEmptyValuesFailLikeAutomationErrors)
{
    // Each case pairs an operation with the value it returns on failure. SetActiveSheet fails with
    // 0 because on success it returns the sheet number, which is 1 in the sheet test. ReadCell
    // returns a Variant, so its empty text is mapped to -1.
    struct Case {
        const char* name;
        std::function<int(TExcel&)> run;
        int failure;
    } cases[] = {
        { "SetActiveSheet", [](TExcel& e) { return e.SetActiveSheet(); }, 0 },
        { "WriteToCell", [](TExcel& e) { return e.WriteToCell(1, 1, "x"); }, -1 },
        { "WriteToHyperlinkCell", [](TExcel& e) { return e.WriteToHyperlinkCell(1, 5, "http://a"); }, -1 },
        { "SetBackgroundColor", [](TExcel& e) { return e.SetBackgroundColor(1, 35); }, -1 },
        { "Quit", [](TExcel& e) { return e.Quit(); }, -1 },
        { "LiveCheck", [](TExcel& e) { return e.LiveCheck(); }, -1 },
        { "CloseBook", [](TExcel& e) { return e.CloseBook(); }, -1 },
        { "GetRowNumber", [](TExcel& e) { return e.GetRowNumber(); }, -1 },
        { "GetColNumber", [](TExcel& e) { return e.GetColNumber(); }, -1 },
        { "SaveAs", [](TExcel& e) { return e.SaveAs("/tmp/x.xlsx"); }, -1 },
        { "SetCellProperty", [](TExcel& e) { return e.SetCellProperty(1, 1, "NumberFormatLocal", "@"); },
            -1 },
        { "SetColProperty", [](TExcel& e) { return e.SetColProperty(1, "NumberFormatLocal", "@"); }, -1 },
        { "SetEditInCellProperty", [](TExcel& e) { return e.SetEditInCellProperty(true); }, -1 },
        { "SetWindowStateNormal", [](TExcel& e) { return e.SetWindowStateNormal(); }, -1 },
        { "GetWindowState", [](TExcel& e) { return e.GetWindowState(); }, -1 },
        { "GetReadOnly", [](TExcel& e) { return e.GetReadOnly(); }, -1 },
        { "ReadCell", [](TExcel& e) { return e.ReadCell(1, 1).ToUtf8().empty() ? -1 : 0; }, -1 },
    };
    // Two runs are made: a driver that was never started, and one that was started, opened and
    // quit. The second run also checks that Quit resets Started to 0.
    for (bool afterQuit : { false, true }) {
        // A new driver for each run keeps the first run's errors from carrying over into the
        // second.
        TExcel driver;
        if (afterQuit) {
            windows.addWindow(ExcelTitle, RECT { 0, 0, 800, 600 });
            ASSERT_EQ(driver.Startup(), 0);
            ASSERT_EQ(driver.OpenFile("/data/items.xlsx"), 0);
            ASSERT_EQ(driver.Quit(), 0);
            ASSERT_EQ(driver.Started, 0);
        }
        for (const auto& c : cases) {
            // ErrorCode is zeroed first, so the nonzero check below shows this call set it.
            driver.ErrorCode = 0;
            EXPECT_EQ(c.run(driver), c.failure) << c.name;
            EXPECT_NE(driver.ErrorCode, 0) << c.name;
            // A missing Excel must give an error other than CallRejected, the code these tests use
            // to inject failures.
            EXPECT_NE(driver.ErrorCode, HResult::CallRejected) << c.name;
            EXPECT_FALSE(driver.ErrorMessage.isEmpty()) << c.name;
        }
    }
    // No case shows a message; the errors are only recorded on the driver.
    EXPECT_TRUE(messages.messages.empty());
}

// Each successful operation must clear a stale code and message on entry. The fake answers 5 rows,
// sheet 1 and empty text for cell (1, 1).
TEST_F(TExcelTest, OperationsClearTheLastErrorAtEntry)
{
    startWithWorkbook();
    std::function<int()> operations[] = {
        [&] { return excel.WriteToCell(2, 1, "x"); },
        [&] { return excel.LiveCheck(); },
        [&] { return excel.GetRowNumber() == 5 ? 0 : -1; },
        [&] { return excel.SetActiveSheet() == 1 ? 0 : -1; },
        [&] { return excel.ReadCell(1, 1).ToUtf8().empty() ? 0 : -1; },
        [&] { return excel.SetBackgroundColor(2, -4142); },
    };
    for (auto& operation : operations) {
        excel.ErrorCode = HResult::Disconnected;
        excel.ErrorMessage = QStringLiteral("earlier");
        EXPECT_EQ(operation(), 0);
        EXPECT_EQ(excel.ErrorCode, 0);
        EXPECT_TRUE(excel.ErrorMessage.isEmpty());
    }
}

// An index above 56 returns 0 but makes no call and leaves ErrorCode as it was, so the range check
// comes before the error is cleared. For example, 57 gives no put and ErrorCode stays
// Disconnected; 56 gives one put and ErrorCode 0. Negative indexes are passed on unchanged.
TEST_F(TExcelTest, ColourIndexesAbove56AreIgnoredAndTheRestPassed)
{
    startWithWorkbook();
    struct Case {
        int index;
        bool passed;
    } cases[] = { { 57, false }, { 1000, false }, { 56, true }, { 35, true }, { -4142, true } };
    for (const auto& c : cases) {
        fake.interior->log.clear();
        excel.ErrorCode = HResult::Disconnected; // left from an earlier failure
        EXPECT_EQ(excel.SetBackgroundColor(7, c.index), 0) << c.index;
        EXPECT_EQ(fake.interior->count("put ColorIndex"), c.passed ? 1 : 0) << c.index;
        if (c.passed) {
            EXPECT_EQ(fake.interior->value("ColorIndex").ToInt(), c.index);
            // The last call on the sheet carried the row number 7, so the colour went to Rows(7).
            EXPECT_EQ(fake.sheet->logArgs.back().at(0).ToInt(), 7); // Rows(7)
            EXPECT_EQ(excel.ErrorCode, 0);
        } else {
            EXPECT_EQ(excel.ErrorCode, HResult::Disconnected) << "untouched";
        }
    }
}

// The column number becomes a letter and the row is appended: column 5 and row 3 give E3, and
// column 26 gives Z. Only single-letter columns are covered here.
TEST_F(TExcelTest, HyperlinkGoesToTheColumnLetterAndRow)
{
    startWithWorkbook();
    struct Case {
        int row, col;
        const char* address;
    } cases[] = { { 3, 5, "E3" }, { 12, 5, "E12" }, { 1, 1, "A1" }, { 120, 26, "Z120" } };
    for (const auto& c : cases) {
        fake.sheet->log.clear();
        fake.sheet->logArgs.clear();
        fake.links->logArgs.clear();
        EXPECT_EQ(excel.WriteToHyperlinkCell(c.row, c.col, "https://auctions.kiotu.test/a"), 0);
        // The range is fetched by its address before any hyperlink call.
        ASSERT_EQ(fake.sheet->log.at(0), "get Range");
        EXPECT_EQ(fake.sheet->logArgs.at(0).at(0).ToUtf8(), c.address);
        ASSERT_EQ(fake.links->logArgs.size(), 1u);
        // Hyperlinks.Add gets the fetched range as its anchor and the URL as its second argument.
        EXPECT_EQ(fake.links->logArgs[0].at(0).Object(), fake.range);
        EXPECT_EQ(fake.links->logArgs[0].at(1).ToUtf8(), "https://auctions.kiotu.test/a");
    }
}

// A filled cell gives its text and an unset cell gives empty text with ErrorCode 0. A failing
// Cells call also gives empty text, so only ErrorCode tells a failure from an empty cell.
TEST_F(TExcelTest, ReadCellGivesEmptyTextOnEmptyCellsAndOnFailure)
{
    startWithWorkbook();
    fake.cells[{ 2, 2 }] = Variant(QStringLiteral("腕時計"));
    EXPECT_EQ(excel.ReadCell(2, 2).ToString(), QStringLiteral("腕時計"));
    EXPECT_EQ(excel.ReadCell(9, 9).ToString(), QString());
    EXPECT_EQ(excel.ErrorCode, 0);
    fake.sheet->fail("Cells", HResult::CallRejected);
    EXPECT_EQ(excel.ReadCell(2, 2).ToString(), QString());
    EXPECT_EQ(excel.ErrorCode, HResult::CallRejected);
}

// LiveCheck saves the workbook with DisplayAlerts set to 0, and CloseBook saves and then closes
// it.
TEST_F(TExcelTest, SavingOperationsSaveWithAlertsOff)
{
    startWithWorkbook();
    EXPECT_EQ(excel.LiveCheck(), 0);
    EXPECT_EQ(fake.book->count("call Save"), 1);
    EXPECT_EQ(fake.app->value("DisplayAlerts").ToInt(), 0);

    EXPECT_EQ(excel.CloseBook(), 0);
    // The first Save comes from LiveCheck; CloseBook adds the second Save and the Close.
    EXPECT_EQ(fake.book->log, (std::vector<std::string> { "call Save", "call Save", "call Close" }));

    EXPECT_EQ(excel.SaveAs("/data/2026-12-15.xlsx"), 0);
    EXPECT_EQ(fake.book->logArgs.back().at(0).ToUtf8(), "/data/2026-12-15.xlsx");

    // Excel ended by the user: the check fails with the error recorded.
    fake.book->fail("Save", HResult::ServerUnavailable);
    EXPECT_EQ(excel.LiveCheck(), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
}

// Quit saves first; if the save fails it returns -1 before Application.Quit is called, keeping
// Started and every handle so a later Quit can retry. After a good save it quits and empties the
// handles.
TEST_F(TExcelTest, QuitWhoseSaveFailsLeavesEverythingInPlace)
{
    startWithWorkbook();
    fake.book->fail("Save", HResult::CallRejected);
    EXPECT_EQ(excel.Quit(), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::CallRejected);
    EXPECT_EQ(excel.Started, 1);
    EXPECT_EQ(fake.app->count("call Quit"), 0);
    EXPECT_TRUE(excel.Excel.IsObject() && excel.Book.IsObject() && excel.App.IsObject()
        && excel.Sheets.IsObject() && excel.Sheet.IsObject());

    fake.book->unfail("Save");
    EXPECT_EQ(excel.Quit(), 0);
    EXPECT_EQ(fake.app->count("call Quit"), 1);
    EXPECT_EQ(excel.Started, 0);
    EXPECT_TRUE(excel.Excel.IsEmpty() && excel.Book.IsEmpty() && excel.Sheet.IsEmpty());
}

TEST_F(TExcelTest, SheetChoiceAndCellWrites)
{
    startWithWorkbook();
    // SetSheetNo(1) fetched the sheet with Sheets.item(1).
    EXPECT_EQ(fake.sheets->logArgs.back().at(0).ToInt(), 1); // Sheets.item(1)
    EXPECT_EQ(excel.SetActiveSheet(), 1);
    EXPECT_EQ(excel.Sheet.Object(), fake.sheet);

    EXPECT_EQ(excel.WriteToCell(4, 1, ""), 0);
    const auto& args = fake.sheet->logArgs.back();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].ToInt(), 4);
    EXPECT_EQ(args[1].ToInt(), 1);
    // An empty string is still passed as a Text variant, not as an empty Variant.
    EXPECT_EQ(args[2].kind(), Variant::Kind::Text);

    EXPECT_EQ(excel.SetColProperty(3, "NumberFormatLocal", "@"), 0);
    EXPECT_EQ(fake.column->value("NumberFormatLocal").ToUtf8(), "@");
    EXPECT_EQ(excel.GetColNumber(), 6);
    // GetWindowState returns the value the fake holds, without mapping it.
    EXPECT_EQ(excel.GetWindowState(), -4143);
    EXPECT_EQ(excel.GetReadOnly(), 0);
    fake.book->set("ReadOnly", true);
    // ReadOnly is reported as 1 for true and 0 for false.
    EXPECT_EQ(excel.GetReadOnly(), 1);
}

} // namespace
