/*
 * Drives the workbook commands against a fake Excel automation object, a fake window system and
 * recording sinks for messages, keys and bar steps. The tests cover attaching a workbook through
 * the file dialog, the start-row and price-column choices, cell reads and writes, stepping back
 * and closing. The fixture passes its own ints, strings and TExcel to the commands, so each test
 * checks a command's effect by reading those fields afterwards. attachWithStartRow sets up the
 * common precondition, a workbook attached at a chosen row, and clears the logs so later
 * assertions see only the steps under test. Failures are injected by member name with fail, unfail
 * and on, each choosing which automation call throws which HRESULT.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/commands/ItemWorkbook.h"
#include "automation/TSendKeyKio.h"
#include "platform/ole/ErrorText.h"
#include "platform/ole/ServerFacts.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/IniFile.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingKeySink.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/unit/ExcelFakes.h"

namespace {

// The message each busy rejection brings before the edit-mode fix runs: the read-retry test
// expects it once per rejection, and the closing test once for its one rejected Quit.
const QString EditModeText
    = QStringLiteral("エクセルから拒否されました。\n編集モードになっていると思われますので、修正します。");

// The bar around the commands: answers the open dialog from a queue and
// logs its window-level steps.
struct FakeBar : RecordingBar<ItemWorkbook::Bar> {
    void BringBarToFront() override { log.push_back("bar front"); }
    int BarTop() override { return top; }
    // Each move is logged, so a test sees the bar lifted to the screen height and put back, e.g.
    // "top 1080" then "top 900" around the start-row box.
    void SetBarTop(int t) override
    {
        top = t;
        log.push_back("top " + std::to_string(t));
    }
    // A fixed height makes the lifted position predictable: 1080 in the logs.
    int ScreenHeight() override { return 1080; }
    void PlaceExcelOverWorkArea() override { log.push_back("place excel"); }
    void RestoreExcelWindowPos() override { log.push_back("restore excel"); }
    void SaveExcelWindowPos() override { log.push_back("save excel"); }
    // Records the folder each dialog opens in and answers with the next queued file. With the
    // queue empty it returns false, as a cancelled dialog does, and the attach ends there.
    bool ChooseWorkbook(const AnsiString& folder, const QString&, AnsiString& file) override
    {
        dialogFolders.push_back(folder);
        if (files.empty())
            return false;
        file = files.front();
        files.pop_front();
        return true;
    }
    void ShowWorkbookButtons() override { log.push_back("buttons"); }
    void HidePreviousTitle() override { log.push_back("hide previous"); }
    void ShowNextTitle(const AnsiString& title) override { nextTitle = title; }
    void SetCurrentFolder(const AnsiString&) override { }

    // The bar's resting position; tests compare against it to prove the commands put the bar back
    // after lifting it.
    int top = 900;
    std::deque<AnsiString> files; // the dialog's answers; empty: cancel
    // One entry per dialog shown; the first entry tells which folder the commands read from the
    // ini before any was stored.
    std::vector<AnsiString> dialogFolders;
    AnsiString nextTitle;
};

class ItemWorkbookTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the temporary folder exists before systemIni takes a
    // path inside it, and commands is declared last, so every field handed to it is already built.
    ItemWorkbookTest()
        : systemIni(folder.filePath(QStringLiteral("System.ini")).toStdString())
        , commands({ excel, excelOpen, currentRow, startRow, titleColumn, idColumn, priceColumn,
                       startRowChosen, lastTitle, savedCloseExcel, systemIni, exeFolder, sendKey },
              bar)
    {
        // Registers the sheet application's window under its title. Steps that look it up, such as
        // bringing Excel to the front during the edit-mode fix, then find a handle the tests can
        // match in the window log.
        excelWindow
            = windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
        sendKey = &keySender;
    }

    // Creates an empty file in the temporary folder so the commands' existence check passes, and
    // returns its path in CP932, the form the dialog gives.
    AnsiString workbookFile(const char* name)
    {
        QString path = folder.filePath(QString::fromUtf8(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return Cp932::fromUnicode(path);
    }

    // Attaches one workbook whose start-row box offers the given row through the active cell.
    // Messages and bar steps are then cleared, so a test asserts only on what follows.
    void attachWithStartRow(int row)
    {
        fake.activeCell->set("Row", row);
        bar.files = { workbookFile("items.xlsx") };
        commands.StartExcelClick();
        messages.messages.clear();
        bar.log.clear();
    }

    QTemporaryDir folder;
    FakeExcel fake;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    RecordingKeySink keys;
    TSendKeyKio keySender;
    FakeBar bar;
    HWND excelWindow = 0;

    TExcel excel;
    // priceColumn starts at -1, the value a cancelled price-column box leaves, so the first test
    // can tell that the cancel kept it.
    int excelOpen = 0, currentRow = 0, startRow = 0, titleColumn = 0, idColumn = 0, priceColumn = -1,
        startRowChosen = 0;
    // A non-empty title, so the layout test sees that a confirmed start row clears it.
    AnsiString lastTitle = "earlier title";
    bool savedCloseExcel = false;
    AnsiString systemIni;
    AnsiString exeFolder = "/opt/kiotu/";
    TSendKeyKio* sendKey = nullptr;
    ItemWorkbook commands;
};

// Queues three files the commands must refuse and one they accept; each refusal warns and brings
// the dialog back. The five answers cover the three warnings, the start-row box confirmed and the
// price-column box cancelled, which leaves priceColumn at -1.
TEST_F(ItemWorkbookTest, AttachDialogComesBackUntilAWorkbookThatExistsIsChosen)
{
    AnsiString csv = workbookFile("items.csv");
    AnsiString noExtension = workbookFile("items");
    AnsiString missing = Cp932::fromUnicode(folder.filePath(QStringLiteral("gone.xls")));
    // An upper-case extension in a non-ASCII name is accepted, since the extension check ignores
    // case.
    AnsiString upper = workbookFile("商品.XLSX");
    bar.files = { csv, noExtension, missing, upper };
    messages.answers
        = { IDOK, IDOK, IDOK, IDOK, IDCANCEL }; // three refusals, start row OK, price column cancelled

    commands.StartExcelClick();

    ASSERT_GE(messages.messages.size(), 3u);
    EXPECT_EQ(messages.messages[0].text,
        Cp932::toUnicode(csv) + QStringLiteral(" は、エクセルの文書ではありません。"));
    EXPECT_EQ(messages.messages[1].text,
        Cp932::toUnicode(noExtension) + QStringLiteral(" は、エクセルの文書ではありません。"));
    EXPECT_EQ(messages.messages[2].text, Cp932::toUnicode(missing) + QStringLiteral(" は有りません。"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(messages.messages[i].caption, QStringLiteral("エラー"));
        EXPECT_EQ(messages.messages[i].icon, MessageIcon::Warning);
    }
    // The path given to Workbooks.Open is the accepted file, converted back to Unicode.
    EXPECT_EQ(fake.workbooks->logArgs.back().at(0).ToString(), Cp932::toUnicode(upper));
    EXPECT_EQ(excelOpen, 1);
    EXPECT_EQ(startRowChosen, 1);
    EXPECT_EQ(priceColumn, -1);
    EXPECT_TRUE(savedCloseExcel);
    // The bar is locked before anything else happens and shows the workbook buttons once attached.
    EXPECT_EQ(bar.log.front(), "lock");
    EXPECT_NE(std::find(bar.log.begin(), bar.log.end(), "buttons"), bar.log.end());
    // Attaching turns direct cell editing off, stored as a Bool; closing turns it back on.
    EXPECT_TRUE(fake.app->value("EditDirectlyInCell").kind() == Variant::Kind::Bool
        && !fake.app->value("EditDirectlyInCell").ToBool());
    // The folder is stored with its separator; the first dialog had none.
    EXPECT_EQ(
        TIniFile(systemIni).ReadString("SYSTEM", "EXCEL_DIR", ""), Cp932::fromUnicode(folder.path() + "/"));
    EXPECT_EQ(bar.dialogFolders.front(), "");
}

// FileExtension takes the text from the last dot after the last separator and keeps its case. A
// dot that sits only in a folder name, as in "/a/b.c/items", gives "".
TEST_F(ItemWorkbookTest, ExtensionsAreComparedWithoutCase)
{
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {
        { "/a/items.xls", ".xls" },
        { "/a/items.Xlsx", ".Xlsx" },
        { "/a/b.c/items", "" },
        { "/a/items.xlsx.csv", ".csv" },
        { "C:\\b.d\\items", "" },
        // 表 and ソ end in a backslash, which splits nothing
        { "/a/\x95\x5C.xls", ".xls" },
        { "/a/b.\x83\x5C", ".\x83\x5C" },
    };
    // In the last two cases the trailing byte of a two-byte character has the backslash's code and
    // must not split the path. So ".xls" is still found, and the last extension keeps both bytes.
    for (const auto& c : cases)
        EXPECT_EQ(ItemWorkbook::FileExtension(c.path), c.extension) << c.path;
    // FileFolder keeps the trailing separator, a slash or a backslash, and that form is what gets
    // stored as the dialog's folder.
    EXPECT_EQ(ItemWorkbook::FileFolder("/home/seller/books/items.xls"), "/home/seller/books/");
    EXPECT_EQ(ItemWorkbook::FileFolder(Cp932::fromUtf8("/home/表/ソ能.xls")), Cp932::fromUtf8("/home/表/"));
    EXPECT_EQ(ItemWorkbook::FileFolder(Cp932::fromUtf8("C:\\出品\\表.xls")), Cp932::fromUtf8("C:\\出品\\"));
}

// With no queued file the dialog is cancelled: the lock is released at once and no Excel is
// created.
TEST_F(ItemWorkbookTest, CancelledDialogReleasesTheLockAndAttachesNothing)
{
    commands.StartExcelClick();
    EXPECT_EQ(bar.log, (std::vector<std::string> { "lock", "unlock" }));
    EXPECT_EQ(fake.creations, 0);
    EXPECT_EQ(excelOpen, 0);
}

// The ini already names the chosen folder, so the dialog opens there and the attach leaves the
// file untouched. This is checked by the file's inode and the nanoseconds of its modification
// time.
TEST_F(ItemWorkbookTest, SameFolderIsNotStoredAgain)
{
    TIniFile ini(systemIni);
    AnsiString stored = Cp932::fromUnicode(folder.path() + "/");
    ini.WriteString("SYSTEM", "EXCEL_DIR", stored);
    ini.WriteString("SYSTEM", "OTHER", "1");
    struct stat before, after;
    ASSERT_EQ(stat(systemIni.c_str(), &before), 0);
    attachWithStartRow(3);
    EXPECT_EQ(bar.dialogFolders.front(), stored);
    EXPECT_EQ(excelOpen, 1);
    ASSERT_EQ(stat(systemIni.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was written again";
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// Reattaching keeps the one Excel instance. The fake book's log shows the saves and close of the
// open workbook, then the read-only check, in this order.
TEST_F(ItemWorkbookTest, ReattachingSavesAndClosesTheOpenWorkbookInTheSameExcel)
{
    attachWithStartRow(3);
    fake.book->log.clear();
    attachWithStartRow(4);
    EXPECT_EQ(fake.creations, 1);
    EXPECT_EQ(fake.book->log,
        (std::vector<std::string> { "call Save", "call Save", "call Close", "get ReadOnly" }));
    EXPECT_EQ(startRow, 4);
}

// An Open that throws ends the attach silently: Excel is quit once and the lock released. The next
// attach, with Open working again, must create a second instance rather than reuse the quit one.
TEST_F(ItemWorkbookTest, OpenFailureQuitsExcelAndTheNextAttachStartsANewOne)
{
    attachWithStartRow(3);
    fake.workbooks->fail("Open", HResult::Exception);
    bar.files = { workbookFile("broken.xlsx") };
    commands.StartExcelClick();
    EXPECT_EQ(fake.app->count("call Quit"), 1);
    EXPECT_EQ(excelOpen, 1);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(bar.log.back(), "unlock");

    fake.workbooks->unfail("Open");
    attachWithStartRow(4);
    EXPECT_EQ(fake.creations, 2);
    EXPECT_EQ(startRow, 4);
}

// A confirmed start row of 5 sets both the start and current rows to 5, fixes the id and title
// columns at 1 and 2, and clears the last title. The two NumberFormatLocal writes go to columns 1
// and 3, read in order from the sheet's Columns calls.
TEST_F(ItemWorkbookTest, ConfirmedStartRowSetsTheLayout)
{
    attachWithStartRow(5);
    EXPECT_EQ(startRow, 5);
    EXPECT_EQ(currentRow, 5);
    EXPECT_EQ(titleColumn, 2);
    EXPECT_EQ(idColumn, 1);
    EXPECT_EQ(lastTitle, "");
    EXPECT_EQ(fake.column->count("put NumberFormatLocal"), 2);
    std::vector<int> columns;
    for (std::size_t i = 0; i < fake.sheet->log.size(); ++i)
        if (fake.sheet->log[i] == "get Columns")
            columns.push_back(fake.sheet->logArgs[i].at(0).ToInt());
    EXPECT_EQ(columns, (std::vector<int> { 1, 3 }));
    EXPECT_EQ(bar.top, 900) << "the bar is back in its place";
}

// Cancelling the start-row box gives -1. The box is system-modal, and the bar is lifted to the
// screen height while it shows, then returned. A failing ActiveSheet also gives -1, with its own
// message, and the bar ends in place.
TEST_F(ItemWorkbookTest, StartRowBoxCancelledOrNoSheet)
{
    attachWithStartRow(5);
    messages.answers = { IDCANCEL };
    EXPECT_EQ(commands.SelectStartRow(), -1);
    EXPECT_EQ(bar.log, (std::vector<std::string> { "top 1080", "top 900" }));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("Cellの選択"));
    EXPECT_EQ(messages.messages[0].modality, MessageModality::System);

    fake.app->fail("ActiveSheet", HResult::Exception);
    EXPECT_EQ(commands.SelectStartRow(), -1);
    EXPECT_EQ(messages.messages.back().text, QStringLiteral("Excelのシートが取得できませんでした"));
    EXPECT_EQ(bar.top, 900);
}

// FindHeaderColumn scans row 1 and finds the header at column 50 but not at 51, where it returns
// 0. FindPriceColumn then asks the seller in an application-modal box: OK takes the active cell's
// column, 6 in the fake, and cancel sets -1.
TEST_F(ItemWorkbookTest, PriceHeaderIsFoundUpToColumn50Only)
{
    const AnsiString header = Cp932::fromUtf8("開始価格");
    attachWithStartRow(2);
    fake.cells[{ 1, 50 }] = Variant::FromAnsi(header);
    EXPECT_EQ(commands.FindHeaderColumn(header), 50);
    commands.FindPriceColumn();
    EXPECT_EQ(priceColumn, 50);
    EXPECT_TRUE(messages.messages.empty());

    fake.cells.clear();
    fake.cells[{ 1, 51 }] = Variant::FromAnsi(header);
    EXPECT_EQ(commands.FindHeaderColumn(header), 0);
    messages.answers = { IDOK };
    commands.FindPriceColumn();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("開始価格Cellの選択"));
    EXPECT_EQ(messages.messages[0].modality, MessageModality::Application);
    EXPECT_EQ(priceColumn, 6); // the active cell's column

    messages.answers = { IDCANCEL };
    commands.FindPriceColumn();
    EXPECT_EQ(priceColumn, -1);
}

// The Cells handler rejects the first two calls as busy and answers the third. Each rejection
// shows the edit-mode message, brings the bar and the Excel window to the front, and sends the
// logged Tab sequence followed by a message pump. So two rejections give each step twice before
// the read succeeds and overwrites "stale".
TEST_F(ItemWorkbookTest, BusyReadIsRetriedAfterTheEditModeFix)
{
    attachWithStartRow(2);
    fake.cells[{ 2, 2 }] = Variant(QStringLiteral("腕時計"));
    int rejections = 2;
    fake.sheet->on("Cells", [&](const std::vector<Variant>&) -> Variant {
        if (rejections-- > 0)
            throw EOleSysError(QStringLiteral("busy"), HResult::CallRejected);
        return Variant(QStringLiteral("腕時計"));
    });
    windows.clearLog();
    keys.clear();

    AnsiString text = "stale";
    EXPECT_TRUE(commands.ReadExcelCell(2, 2, text));
    EXPECT_EQ(text, Cp932::fromUtf8("腕時計"));
    ASSERT_EQ(messages.messages.size(), 2u);
    for (const auto& m : messages.messages) {
        EXPECT_EQ(m.text, EditModeText);
        EXPECT_EQ(m.caption, QStringLiteral("編集モード修正"));
    }
    EXPECT_EQ(std::count(bar.log.begin(), bar.log.end(), "bar front"), 2);
    EXPECT_EQ(keys.log(), "+TAB -TAB pump +TAB -TAB pump");
    // The window log names the Excel window by its handle in hexadecimal.
    QString front = QStringLiteral("front 0x%1").arg(excelWindow, 0, 16);
    EXPECT_EQ(windows.log().count(front), 2);
}

TEST_F(ItemWorkbookTest, OtherCellFailuresAreToldInJapaneseOnceAndGiveFalse)
{
    // An office that did not answer, or does not any more, is never taken
    // for one that rejects calls while a cell is edited: no edit-mode fix,
    // no second attempt, and the message asks for the workbook again.
    const QString advice = QStringLiteral(
        "\n\nKiotuでエクセルの再起動をして下さい。１．([EXCEL]ボタン下の[閉じる]をクリックし、[EXCEL]"
        "ボタンで再度起動して下さい。"
        "２．その場合、アップロード済みの画像を戻すために[画像を１出品分戻す]"
        "ボタンを\nクリックしてから行って下さい。(ブラウザ上のアップロード画像はそのままです)");
    // Each code with the gist its message must carry.
    const struct {
        HRESULT code;
        QString gist;
    } cases[] = {
        { HResult::Timeout,
            QStringLiteral("エクセルが制限時間内に応答しませんでした（エラーコード 0x8001011F）。") },
        { HResult::ServerUnavailable,
            QStringLiteral("エクセルが応答しないか、終了しています（エラーコード 0x800706BA）。") },
        { HResult::Exception,
            QStringLiteral("エクセルが操作を実行できませんでした（エラーコード 0x80020009）。") },
    };
    // For each code the sheet's Cells fails. The write and the read each make one attempt, two
    // logged calls in all, and each tells the code's gist with the same advice. The two messages
    // differ only in their first line.
    attachWithStartRow(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        messages.messages.clear();
        fake.sheet->log.clear();
        fake.sheet->fail("Cells", c.code);
        AnsiString text;
        EXPECT_FALSE(commands.WriteExcelCell(2, 1, "x1"));
        EXPECT_FALSE(commands.ReadExcelCell(2, 2, text));
        EXPECT_EQ(fake.sheet->log.size(), 2u) << "one attempt each";
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[0].text,
            QStringLiteral("次のエラーにより、エクセルへの書き込みに失敗しました。\n\n") + c.gist + advice);
        EXPECT_EQ(messages.messages[1].text,
            QStringLiteral("次のエラーにより、エクセルからデータの取得に失敗しました。\n\n") + c.gist
                + advice);
        EXPECT_EQ(messages.messages[1].caption, QStringLiteral("EXCELのエラー"));
        EXPECT_EQ(messages.messages[1].icon, MessageIcon::Warning);
    }
}

// Quit is rejected once as busy and then succeeds. The result is one edit-mode message, two Quit
// calls and the workbook detached; the window position is saved first and direct cell editing is
// restored.
TEST_F(ItemWorkbookTest, ClosingRetriesBusyStepsAndStopsAtOtherFailures)
{
    attachWithStartRow(2);
    int rejections = 1;
    fake.app->on("Quit", [&](const std::vector<Variant>&) -> Variant {
        if (rejections-- > 0)
            throw EOleSysError(QStringLiteral("busy"), HResult::CallRejected);
        return Variant();
    });
    commands.CloseExcelClick();
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, EditModeText);
    EXPECT_EQ(fake.app->count("call Quit"), 2);
    EXPECT_EQ(excelOpen, 0);
    EXPECT_EQ(bar.log.front(), "save excel");
    EXPECT_TRUE(fake.app->value("EditDirectlyInCell").ToBool());

    // Pressed again with Excel closed: nothing happens.
    commands.CloseExcelClick();
    // Pressed with excelOpen at 0, close makes no Quit call, so the count stays at two.
    EXPECT_EQ(fake.app->count("call Quit"), 2);

    // A save that went unanswered: told once, not retried as busy.
    attachWithStartRow(2);
    // A Save left pending is told once, with the workbook's name, and is neither retried nor
    // followed by Quit; the workbook stays attached.
    fake.book->fail("Save", HResult::Pending);
    fake.book->log.clear();
    commands.CloseExcelClick();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
        QStringLiteral(
            "次のエラーにより、エクセルの終了に失敗しました。\n\n"
            "ブックの保存が制限時間内に終わらず、保存されたかどうかは分かりません（エラーコード "
            "0x8000000A）。\n\n[EXCEL]ボタンでブックを開き直し、内容を確かめて下さい。\n\n"
            "item.xlsx "
            "は保存されないまま、EXCELで開いています。EXCELで名前を付けて保存してから閉じて下さい。"));
    EXPECT_EQ(fake.book->count("call Save"), 1);
    EXPECT_EQ(fake.app->count("call Quit"), 2);
    EXPECT_EQ(excelOpen, 1);
}

TEST_F(ItemWorkbookTest, ClosingAnExcelThatIsGoneEndsQuietly)
{
    // Excel ended, or left a call unanswered and still does not answer:
    // nothing is left to close, and the next attach starts a new one.
    for (HRESULT code : { HResult::ServerUnavailable, HResult::Timeout }) {
        SCOPED_TRACE(code);
        // In both cases EditDirectlyInCell fails, and Ready would fail too. After
        // ServerUnavailable the commands read Ready once more; after Timeout they do not read it
        // at all. Either way nothing is told, the workbook is detached and Started is 0.
        attachWithStartRow(2);
        fake.app->log.clear();
        fake.app->fail("EditDirectlyInCell", code);
        fake.app->fail("Ready", HResult::ServerUnavailable);
        commands.CloseExcelClick();
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(excelOpen, 0);
        EXPECT_EQ(excel.Started, 0);
        EXPECT_EQ(fake.app->count("get Ready"), code == HResult::Timeout ? 0 : 1);
        // Clearing both failures lets the next pass attach again.
        fake.app->unfail("EditDirectlyInCell").unfail("Ready");
    }
    // After Excel is let go, the next attach must create a new instance: one more creation than
    // before.
    const int before = fake.creations;
    attachWithStartRow(2);
    EXPECT_EQ(fake.creations, before + 1);
    EXPECT_EQ(excelOpen, 1);
}

// A read-only book is refused after opening, with no start-row box. The bar shows the busy view
// while Excel starts and opens the file.
TEST_F(ItemWorkbookTest, ReadOnlyWorkbookIsToldAtAttachAndNotAttached)
{
    fake.book->set("ReadOnly", true);
    AnsiString file = workbookFile("items.xlsx");
    bar.files = { file };
    commands.StartExcelClick();
    ASSERT_EQ(messages.messages.size(), 1u) << "no start-row box";
    EXPECT_EQ(messages.messages[0].text,
        Cp932::toUnicode(file)
            + QStringLiteral(" は、読み取り専用か、ほかで使用中のため、保存できません。\n"
                             "書き込みできる状態にしてから、[EXCEL]ボタンでもう一度開いて下さい。"));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("エラー"));
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(excelOpen, 0);
    EXPECT_EQ(startRowChosen, 0);
    // The busy view while Excel starts and opens the file.
    EXPECT_EQ(bar.log, (std::vector<std::string> { "lock", "busy", "busy end", "unlock" }));

    // Made writable, the same file attaches in the same Excel.
    fake.book->set("ReadOnly", false);
    // Once writable, the same file attaches in the Excel already running, so creations stays at 1.
    attachWithStartRow(3);
    EXPECT_EQ(fake.creations, 1);
    EXPECT_EQ(excelOpen, 1);
    EXPECT_EQ(startRow, 3);
}

// From row 6 a step back goes to 5, the start row, and shows that row's title. A second step is
// refused with a plain message; the row stays 5, and the title shown is still row 5's.
TEST_F(ItemWorkbookTest, SteppingBackStopsAtTheStartRow)
{
    attachWithStartRow(5);
    fake.cells[{ 5, 2 }] = Variant(QStringLiteral("腕時計　メンズ"));
    currentRow = 6;
    commands.PreviousTitleClick();
    EXPECT_EQ(currentRow, 5);
    EXPECT_TRUE(messages.messages.empty());

    fake.interior->log.clear();
    commands.PreviousTitleClick();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("これ以上戻せません"));
    EXPECT_TRUE(messages.messages[0].plain);
    EXPECT_EQ(currentRow, 5);
    EXPECT_EQ(fake.interior->value("ColorIndex").ToInt(), -4142);
    EXPECT_EQ(bar.nextTitle, Cp932::fromUtf8("腕時計　メンズ"));
}

// Each case fails the save made by the step back's check. A refused save keeps the workbook and
// tells its name. A gone Excel, whose short Ready call fails too, is detached and the seller is
// told to reopen. A hung Excel that answers again has its second save succeed, and nothing is
// told. The step back from row 7 to 6 is made only while the workbook stays attached.
TEST_F(ItemWorkbookTest, SteppingBackWithAFailingSaveCheckIsToldAndOnlyAGoneExcelIsLetGo)
{
    struct Case {
        const char* name;
        HRESULT save; // the check's save fails with this
        bool answers; // Excel answers the short call afterwards
        bool attached; // the workbook is still attached afterwards
        QString text;
    };
    const QString gone = ErrorText::Office(HResult::ServerUnavailable, QString());
    const Case cases[] = {
        { "the file refuses the save", HResult::AccessDenied, true, true,
            QStringLiteral(
                "item.xlsx を保存できませんでした。ブックは保存されないまま、EXCELで開いています。\n\n")
                + ErrorText::Office(HResult::AccessDenied, QString()) },
        { "Excel ended", HResult::ServerUnavailable, false, false,
            QStringLiteral("エクセルが応答しないため、ブックとの接続を切りました。\n\n") + gone
                + QStringLiteral("\n\n[EXCEL]ボタンでブックを開き直して下さい。") },
        { "Excel answers again after a hang", HResult::ServerUnavailable, true, true, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attachWithStartRow(5);
        currentRow = 7;
        int saves = 0;
        // The first save always fails. Later saves fail unless Excel answers and the failure was
        // ServerUnavailable, which is the case of a hung Excel that comes back.
        fake.book->on("Save", [&](const std::vector<Variant>&) -> Variant {
            // A hung Excel that answers again takes the second save.
            if (++saves == 1 || !c.answers || c.save != HResult::ServerUnavailable)
                throw EOleSysError(QStringLiteral("fake save failure"), c.save);
            return Variant();
        });
        if (!c.answers)
            fake.app->fail("Ready", HResult::ServerUnavailable);
        commands.PreviousTitleClick();
        if (c.text.isEmpty()) {
            EXPECT_TRUE(messages.messages.empty());
        } else {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].text, c.text);
            EXPECT_EQ(messages.messages[0].caption, QStringLiteral("EXCELのエラー"));
        }
        EXPECT_EQ(excelOpen, c.attached ? 1 : 0);
        EXPECT_EQ(ItemWorkbook::WorkbookDetached(excel, excelOpen), !c.attached);
        EXPECT_EQ(currentRow, c.attached ? 6 : 7) << "the step back is made on an attached workbook";
        EXPECT_EQ(std::count(bar.log.begin(), bar.log.end(), "hide previous"), c.attached ? 0 : 1);
        // A succeeding Save and Ready are restored before the next case, because the next attach
        // saves the workbook it replaces.
        fake.book->on("Save", [](const std::vector<Variant>&) { return Variant(); });
        fake.app->unfail("Ready");
    }
}

} // namespace
