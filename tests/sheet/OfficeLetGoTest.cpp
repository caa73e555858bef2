/*
 * Drives the bar's workbook commands (ItemWorkbook) against the program's own registered office
 * server and checks what happens when an office stops answering. An office frozen with SIGSTOP
 * must cost each command at most one call limit, produce at most one message, and be replaced by a
 * fresh office with the last saved workbook on the next attach. An office that still answers but
 * holds unsaved work is never ended, even when the driver lets go of it. Each fixture registers
 * the server, copies the workbook fixture and binds the commands to its own integer and string
 * fields, which the commands read and set. The destructor ends every office a test froze or kept.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/commands/ItemWorkbook.h"
#include "automation/TExcel.h"
#include "platform/ole/OleServerRegistry.h"
#include "platform/ole/ServerFacts.h"
#include "platform/sheet/SheetObject.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OfficeUser.h"
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* Title = "ブルーレイ　レコーダー　①～②"; // B2 of the fixture

// Measured on the steady clock, so a change of wall-clock time cannot distort the limits checked
// below.
long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string profileBase()
{
    // Profiles go under KIOTU_BUILD_DIR when it is set, else under the temp folder, at a fixed
    // sub-path, so every office started from these tests uses the same profile folder.
    QString build = qEnvironmentVariable("KIOTU_BUILD_DIR", QDir::tempPath());
    return QDir(build).filePath(QStringLiteral("sheet-profiles/office-let-go")).toStdString();
}

std::shared_ptr<SheetOffice> officeOf(const TExcel& excel)
{
    // Returns nullptr when the driver holds no SheetObject, so callers test the result before
    // using it.
    auto object = std::dynamic_pointer_cast<SheetObject>(excel.Excel.Object());
    return object ? object->office() : nullptr;
}

// Window placement calls do nothing. ChooseWorkbook always accepts and picks `file`, so
// StartExcelClick opens whatever path the test last stored there, without a dialog.
struct WorkbookBar : RecordingBar<ItemWorkbook::Bar> {
    void BringBarToFront() override { }
    int BarTop() override { return 0; }
    void SetBarTop(int) override { }
    int ScreenHeight() override { return 1080; }
    void PlaceExcelOverWorkArea() override { }
    void RestoreExcelWindowPos() override { }
    void SaveExcelWindowPos() override { }
    bool ChooseWorkbook(const AnsiString&, const QString&, AnsiString& chosen) override
    {
        chosen = file;
        return true;
    }
    void ShowWorkbookButtons() override { }
    void HidePreviousTitle() override { }
    void ShowNextTitle(const AnsiString&) override { }
    void SetCurrentFolder(const AnsiString&) override { }

    AnsiString file;
};

// The workbook commands on the program's own office server with its own
// time limits, and an office stopped under them.
class OfficeLetGo : public ::testing::Test {
protected:
    // Members are built in declaration order and `commands` is declared last, so every field it is
    // bound to already exists when it is constructed.
    OfficeLetGo()
        : commands({ excel, excelOpen, currentRow, startRow, titleColumn, idColumn, priceColumn,
                       startRowChosen, lastTitle, savedCloseExcel, systemIni, exeFolder, sendKey },
            bar)
    {
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
        SheetServerOptions server;
        server.office.display = SheetDisplay::Headless;
        server.office.profileDir = profileBase();
        server.office.endWithProgram = true;
        // No call or document limit is set here, so the commands run under the server's own
        // limits; the start limit only leaves room for a slow first start.
        server.office.startLimit = std::chrono::milliseconds(180000);
        RegisterSheetServer(server);
        path = session.copyFixture(QStringLiteral("item.xlsx"));
        // The bar works in AnsiString, so the path is handed over in Cp932.
        bar.file = Cp932::fromUnicode(path);
        systemIni = Cp932::fromUnicode(session.path(QStringLiteral("System.ini")));
    }

    // A process frozen by SIGSTOP never ends by itself, so each one is killed here. Kept offices
    // were deliberately left running and are ended by pid. If Quit fails on an attached office,
    // that office is killed too. Unregistering lets the next test register its own server options.
    ~OfficeLetGo() override
    {
        // Nothing stopped or kept is left behind, whatever the test got to.
        for (auto& office : stopped)
            office->kill();
        for (pid_t pid : kept)
            ::kill(pid, SIGKILL);
        if (excelOpen == 1 && excel.Quit() != 0)
            if (auto office = officeOf(excel))
                office->kill();
        OleServerRegistry::instance().unregisterServer("Excel.Application");
    }

    // Attaches the workbook as the seller does, the start row on the first title.
    void attach()
    {
        commands.StartExcelClick();
        ASSERT_EQ(excelOpen, 1);
        ASSERT_EQ(startRowChosen, 1);
        // Row 2 is the first title row: B2 holds Title.
        currentRow = 2;
    }

    void stopOffice()
    {
        auto office = officeOf(excel);
        ASSERT_TRUE(office);
        // SIGSTOP freezes the office without ending it, so the next call to it gets no answer
        // until the driver's limit runs out. The office is recorded so that it is killed even if
        // the test ends early.
        ASSERT_EQ(::kill(office->pid(), SIGSTOP), 0);
        stopped.push_back(office);
    }

    std::string cell(int row, int col) { return Cp932::toUtf8(excel.ReadCell(row, col).ToAnsi()); }

    // Makes the file read-only, as the seller or another program may.
    static void protect(const QString& file)
    {
        // Owner and group keep read permission only; every write bit is dropped.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }

    // An edit in the office that is not saved.
    void editInOffice()
    {
        ASSERT_EQ(excel.SetActiveSheet(), 1);
        ASSERT_EQ(excel.WriteToCell(9, 3, Cp932::fromUtf8(UnsavedEdit)), 0)
            << excel.ErrorMessage.toStdString();
    }

    static bool processRuns(pid_t pid)
    {
        // A missing /proc entry means the process is gone.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        // The state letter follows the last ")" and one space. The last one is searched because
        // the process name inside the parentheses may itself contain ")". In "42 (a) b) S 1 …" the
        // state is 'S'.
        const int close = text.lastIndexOf(')');
        // A zombie ('Z') has already exited, so it counts as not running.
        return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
    }

    static constexpr const char* UnsavedEdit = "まだ保存していない編集";

    SheetSession session; // the folder and the fixture; its own office is not used
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    WorkbookBar bar;
    QString path;
    std::vector<std::shared_ptr<SheetOffice>> stopped;
    std::vector<pid_t> kept; // offices that outlive the driver

    TExcel excel;
    int excelOpen = 0, currentRow = 0, startRow = 0, titleColumn = 0, idColumn = 0, priceColumn = -1,
        startRowChosen = 0;
    AnsiString lastTitle;
    bool savedCloseExcel = false;
    AnsiString systemIni;
    AnsiString exeFolder = "/";
    TSendKeyKio* sendKey = nullptr;
    ItemWorkbook commands;
};

TEST_F(OfficeLetGo, EachCommandEndsWithinOneCallLimitAndTheNextAttachHasAFreshOffice)
{
    const QString unanswered
        = QStringLiteral("エクセルが制限時間内に応答しませんでした（エラーコード 0x8001011F）。");
    const QString restart = QStringLiteral("\n\nKiotuでエクセルの再起動をして下さい。");
    struct Command {
        const char* name;
        std::function<void()> run;
        QString lead; // "": nothing is told
        QString advice;
    };
    // Each command runs on a freshly stopped office. Closing must tell nothing; the title read and
    // the write-back must each show exactly one message built as lead, then the unanswered text,
    // then the restart advice.
    const Command commandsOnIt[] = {
        // Nothing is left to close in an office that does not answer.
        { "閉じる", [this] { commands.CloseExcelClick(); }, QString(), QString() },
        { "the upload's title read",
            [this] {
                AnsiString title;
                EXPECT_FALSE(commands.ReadExcelCell(currentRow, titleColumn, title));
            },
            QStringLiteral("次のエラーにより、エクセルからデータの取得に失敗しました。\n\n"), restart },
        { "出品する's write-back",
            [this] { EXPECT_FALSE(commands.WriteExcelCell(currentRow - 1, idColumn, "x123456789")); },
            QStringLiteral("次のエラーにより、エクセルへの書き込みに失敗しました。\n\n"), restart },
    };
    // The number of rounds finished. Each attach expects A9 to hold "saved <round-1>": round 0
    // expects an empty cell, round 1 expects "saved 0". That proves the save before each freeze
    // reached the file.
    int round = 0;
    for (const Command& command : commandsOnIt) {
        SCOPED_TRACE(command.name);
        attach();
        // Each attach after a stopped office: a working one, with the
        // workbook as it was last saved.
        EXPECT_EQ(cell(2, 2), Title);
        EXPECT_EQ(cell(9, 1), round == 0 ? "" : "saved " + std::to_string(round - 1));
        EXPECT_EQ(cell(9, 3), "") << "a change never saved is gone";
        ASSERT_EQ(excel.WriteToCell(9, 1, "saved " + std::to_string(round)), 0);
        // LiveCheck saves the book, so "saved N" is on disk. The C9 edit that follows is made only
        // in the office and must be gone after the next attach.
        ASSERT_EQ(excel.LiveCheck(), 0) << excel.ErrorMessage.toStdString();
        ASSERT_EQ(excel.WriteToCell(9, 3, "not saved"), 0);
        stopOffice();
        // Cleared so that only the messages of the command under test are counted.
        messages.messages.clear();

        auto start = Clock::now();
        command.run();
        const long took = msSince(start);
        std::printf("%s on a stopped office: %ld ms\n", command.name, took);
        EXPECT_LT(took, 15000);
        ++round;
        // An empty lead marks the close command: it must tell nothing and reset both excelOpen and
        // Started.
        if (command.lead.isEmpty()) {
            EXPECT_TRUE(messages.messages.empty());
            EXPECT_EQ(excelOpen, 0);
            EXPECT_EQ(excel.Started, 0) << "the bar is ready for [EXCEL]";
            continue;
        }
        ASSERT_EQ(messages.messages.size(), 1u) << "no edit-mode fix, no second message";
        EXPECT_TRUE(messages.messages[0].text.startsWith(command.lead + unanswered + command.advice))
            << messages.messages[0].text.toStdString();
        EXPECT_EQ(excelOpen, 1);

        // No later call waits again: the office counts as not answering.
        start = Clock::now();
        // After one unanswered call, the driver fails every later call at once with
        // ServerUnavailable instead of waiting for the frozen office again.
        EXPECT_EQ(excel.WriteToCell(4, 4, "x"), -1);
        EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
        EXPECT_EQ(excel.LiveCheck(), -1);
        EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
        EXPECT_LT(msSince(start), 1000);
    }

    // After three rounds, A9 on disk must hold "saved 2", the value saved just before the last
    // freeze.
    const pid_t lastStopped = stopped.back()->pid();
    attach();
    EXPECT_EQ(cell(9, 1), "saved 2");
    EXPECT_EQ(cell(9, 3), "");
    EXPECT_NE(officeOf(excel)->pid(), lastStopped);
    for (auto& office : stopped)
        EXPECT_FALSE(office->running()) << "the attach ended the stopped office by its id";
    messages.messages.clear();
    commands.CloseExcelClick();
    EXPECT_EQ(excelOpen, 0);
    EXPECT_TRUE(messages.messages.empty());
    // Closing leaves the workbook file in place.
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(OfficeLetGo, AnOfficeThatAnswersIsNeverEndedWithTheSellersUnsavedWork)
{
    QString other; // the next workbook the seller attaches
    const QString unsaved
        = QStringLiteral(" を保存できませんでした。ブックは保存されないまま、EXCELで開いています。");
    struct Way {
        const char* name;
        std::function<void()> prepare; // the workbook, the edit
        std::function<void()> letGo; // the command that would let the office go
        bool endsProgram; // the bar lets go of the driver afterwards (終了)
    };
    // Each way leaves an office that answers, holding a book with an unsaved edit in C9. The
    // letting-go command must report that book as unsaved, keep the same office, and leave the
    // edit readable.
    const Way ways[] = {
        { "[EXCEL] with the attached book become read-only",
            [&] {
                attach();
                protect(path);
                editInOffice();
            },
            [&] {
                bar.file = Cp932::fromUnicode(other);
                commands.StartExcelClick();
            },
            false },
        { "終了 with the attached book read-only",
            [&] {
                attach();
                protect(path);
                editInOffice();
            },
            [&] { commands.CloseExcelClick(); }, true },
        { "[EXCEL] after a workbook refused as read-only",
            [&] {
                // The file is protected before the attach, so StartExcelClick itself refuses the
                // book as read-only with one message; the office still keeps the book open for the
                // edit.
                protect(path);
                commands.StartExcelClick();
                ASSERT_EQ(messages.messages.size(), 1u);
                ASSERT_TRUE(messages.messages[0].text.contains(QStringLiteral("読み取り専用")));
                editInOffice();
            },
            [&] {
                bar.file = Cp932::fromUnicode(other);
                commands.StartExcelClick();
            },
            false },
        { "[EXCEL] with an unsaved collection book open",
            [&] {
                ASSERT_EQ(excel.Startup(), 0);
                ASSERT_EQ(excel.OpenNewBook(), 0);
                // OpenNewBook bypasses the bar's commands, so the flag they would have set is set
                // by hand.
                excelOpen = 1; // as the collection leaves it
                editInOffice();
            },
            [&] {
                bar.file = Cp932::fromUnicode(other);
                commands.StartExcelClick();
            },
            false },
    };
    int round = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A file of its own: the office kept before still holds the last one.
        path = session.path(QStringLiteral("item-%1.xlsx").arg(++round));
        ASSERT_TRUE(QFile::copy(session.copyFixture(QStringLiteral("item.xlsx")), path));
        other = session.path(QStringLiteral("other-%1.xls").arg(round));
        ASSERT_TRUE(QFile::copy(session.copyFixture(QStringLiteral("item.xls")), other));
        bar.file = Cp932::fromUnicode(path);
        messages.messages.clear();
        way.prepare();
        auto office = officeOf(excel);
        ASSERT_TRUE(office);
        const pid_t pid = office->pid();
        const QString book = Cp932::toUnicode(excel.GetBookName());
        EXPECT_FALSE(book.isEmpty());
        // Drops the test's own reference, so only the driver holds the office when it is let go.
        office.reset();
        // The third way leaves its read-only message from prepare; it is cleared so the single
        // message checked below is the one from letGo.
        messages.messages.clear();

        way.letGo();
        ASSERT_EQ(messages.messages.size(), 1u);
        const QString& told = messages.messages[0].text;
        // Two wordings are accepted: the book could not be saved, or it is simply still unsaved.
        EXPECT_TRUE(
            told.contains(book + unsaved) || told.contains(book + QStringLiteral(" は保存されないまま")))
            << told.toStdString();
        EXPECT_EQ(officeOf(excel)->pid(), pid) << "the same office";
        EXPECT_EQ(cell(9, 3), UnsavedEdit) << "the edit reads back from the office";
        EXPECT_EQ(Cp932::toUnicode(excel.GetBookName()), book) << "the bar still holds that book";
        // For the ending command the driver is released before the first check; for the others it
        // is released afterwards. In both cases the process must still run, and its pid is added
        // to kept so the destructor ends it.
        if (way.endsProgram) {
            excel.Release(); // the program ends: the driver lets go of the office
            EXPECT_TRUE(processRuns(pid)) << "the office stays with the seller's work";
        }
        EXPECT_TRUE(processRuns(pid));
        kept.push_back(pid);
        if (!way.endsProgram) {
            excel.Release();
            EXPECT_TRUE(processRuns(pid));
        }
        // Resets the bar's state so the next round's attach starts as if the bar had been closed.
        excelOpen = 0;
        startRowChosen = 0;
    }

    // An office that does not answer is ended, as before, and a new one
    // takes the workbook.
    path = session.path(QStringLiteral("item-hung.xlsx"));
    ASSERT_TRUE(QFile::copy(session.copyFixture(QStringLiteral("item.xlsx")), path));
    other = session.path(QStringLiteral("other-hung.xls"));
    ASSERT_TRUE(QFile::copy(session.copyFixture(QStringLiteral("item.xls")), other));
    bar.file = Cp932::fromUnicode(path);
    attach();
    editInOffice();
    stopOffice();
    const pid_t hung = stopped.back()->pid();
    messages.messages.clear();
    bar.file = Cp932::fromUnicode(other);
    const auto start = Clock::now();
    commands.StartExcelClick();
    std::printf("[EXCEL] on a stopped office: %ld ms\n", msSince(start));
    // Only a frozen office is ended: StartExcelClick ended this one and started a new office for
    // the other workbook.
    EXPECT_FALSE(stopped.back()->running());
    EXPECT_NE(officeOf(excel)->pid(), hung);
    EXPECT_EQ(excelOpen, 1);
    // The only message allowed is the start row question, identified by its caption.
    for (const auto& message : messages.messages)
        EXPECT_EQ(message.caption, QStringLiteral("Cellの選択"))
            << "nothing told but the start row's question";
}

TEST_F(OfficeLetGo, ABookTheSellerSavedUnderANameInTheOfficeIsKnownByThatName)
{
    attach();
    const QString renamed = session.path(QStringLiteral("renamed.xlsx"));
    editInOffice();
    // Saves the book under a new name from inside the office, as a user would, so the driver's
    // idea of the book's file changes under it.
    OfficeUser::SaveAs(*officeOf(excel), path, renamed);
    const std::string original = readAll(path.toStdString());
    const std::string first = readAll(renamed.toStdString());
    ASSERT_FALSE(first.empty());

    EXPECT_EQ(Cp932::toUtf8(excel.GetBookName()), "renamed.xlsx");
    ASSERT_EQ(excel.WriteToCell(9, 1, "after"), 0);
    EXPECT_EQ(excel.LiveCheck(), 0) << excel.ErrorMessage.toStdString();
    // LiveCheck must write to the file the office now uses; the old file stays byte for byte as it
    // was.
    EXPECT_EQ(readAll(path.toStdString()), original) << "the old file is not written again";
    EXPECT_NE(readAll(renamed.toStdString()), first) << "the check saved the book to its new file";

    messages.messages.clear();
    commands.CloseExcelClick();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(excelOpen, 0);
    EXPECT_EQ(excel.Started, 0);
}

TEST_F(OfficeLetGo, ClosingASavedWorkbookLetsTheOfficeEndByItself)
{
    attach();
    ASSERT_EQ(excel.WriteToCell(9, 1, "written back"), 0);
    ASSERT_EQ(excel.LiveCheck(), 0);
    auto office = officeOf(excel);
    messages.messages.clear();
    const auto start = Clock::now();
    commands.CloseExcelClick();
    const long took = msSince(start);
    std::printf("閉じる on a saved workbook: %ld ms\n", took);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(excelOpen, 0);
    EXPECT_FALSE(office->running());
    // WIFEXITED is true only for a normal exit, so an office ended by a signal fails this check.
    const int status = office->waitStatus();
    EXPECT_TRUE(WIFEXITED(status)) << "ended by itself, not killed (wait status " << status << ")";
    // Lock files begin with ".~"; none may remain once the office has exited.
    const QStringList left
        = QFileInfo(path).dir().entryList({ QStringLiteral(".~*") }, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST_F(OfficeLetGo, ASaveGivenUpAtItsLimitLeavesNothingOfOursBehind)
{
    attach();
    ASSERT_EQ(excel.WriteToCell(9, 1, "written back"), 0);
    const std::string before = readAll(path.toStdString());
    // The office answers the short call, but the save itself runs past
    // its limit, as one cut off by an office stopped under it.
    officeOf(excel)->setLimits(std::chrono::milliseconds(10000), std::chrono::milliseconds(1));
    EXPECT_EQ(excel.LiveCheck(), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::Pending);
    const QDir folder = QFileInfo(path).dir();
    // Names of this driver's own temporary file for the book.
    const QStringList ours = { QStringLiteral(".~item.xlsx.*") };
    EXPECT_TRUE(folder.entryList(ours, QDir::Files | QDir::Hidden).isEmpty())
        << "our temporary is gone at once";
    // The office finishes the store a moment later: it is not completed.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_TRUE(folder.entryList(ours, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(readAll(path.toStdString()), before) << "a save given up is never completed later";
}

} // namespace
