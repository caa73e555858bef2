/*
 * Registers the program's own sheet server, headless, with its own profile folder and time limits,
 * and drives the ItemWorkbook commands through a stub bar. The single test works in rounds, one
 * for each of three commands. Each round attaches, saves a marker, writes a change it never saves
 * and stops the office with SIGSTOP. The command must then end within one call limit with exactly
 * one message, and later calls must fail at once. A final attach must get a different office
 * holding the last saved state, with every stopped office ended. The destructor kills whatever is
 * still stopped or open and unregisters the server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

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
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each attach compares cell (2, 2) with this to show that the fixture's workbook is the one open.
constexpr const char* Title = "ブルーレイ　レコーダー　①～②"; // B2 of the fixture

long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string profileBase()
{
    // The profile folder lives under KIOTU_BUILD_DIR, or under the system temp folder when that
    // variable is unset.
    QString build = qEnvironmentVariable("KIOTU_BUILD_DIR", QDir::tempPath());
    return QDir(build).filePath(QStringLiteral("sheet-profiles/stopped-office")).toStdString();
}

std::shared_ptr<SheetOffice> officeOf(const TExcel& excel)
{
    // The cast gives null when the driver's object is no SheetObject, so callers get a null office
    // rather than a bad pointer.
    auto object = std::dynamic_pointer_cast<SheetObject>(excel.Excel.Object());
    return object ? object->office() : nullptr;
}

// The window-placement calls do nothing and the screen height is fixed.
struct WorkbookBar : RecordingBar<ItemWorkbook::Bar> {
    void BringBarToFront() override { }
    int BarTop() override { return 0; }
    void SetBarTop(int) override { }
    int ScreenHeight() override { return 1080; }
    void PlaceExcelOverWorkArea() override { }
    void RestoreExcelWindowPos() override { }
    void SaveExcelWindowPos() override { }
    // Always picks `file` and accepts, so StartExcelClick opens the fixture without asking anyone.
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
class StoppedOffice : public ::testing::Test {
protected:
    // `commands` is declared last, so every field in this list is already built when it is handed
    // over.
    StoppedOffice()
        : commands({ excel, excelOpen, currentRow, startRow, titleColumn, idColumn, priceColumn,
                       startRowChosen, lastTitle, savedCloseExcel, systemIni, exeFolder, sendKey },
            bar)
    {
        // A fake application window, so lookups by the fixed title find one even though the office
        // is headless.
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
        SheetServerOptions server;
        server.office.display = SheetDisplay::Headless;
        server.office.profileDir = profileBase();
        server.office.endWithProgram = true;
        // A start may take up to three minutes (180000 ms).
        server.office.startLimit = std::chrono::milliseconds(180000);
        // Registered before any Startup, so the commands' starts go to this server. The destructor
        // unregisters "Excel.Application" again.
        RegisterSheetServer(server);
        path = session.copyFixture(QStringLiteral("item.xlsx"));
        // The bar hands back the fixture's path in CP932, the program's 8-bit text.
        bar.file = Cp932::fromUnicode(path);
        systemIni = Cp932::fromUnicode(session.path(QStringLiteral("System.ini")));
    }

    // Stopped offices are killed first, so the Quit below is not made to wait on a stopped one. If
    // Quit fails, the current office is killed by its id.
    ~StoppedOffice() override
    {
        // Nothing stopped is left behind, whatever the test got to.
        for (auto& office : stopped)
            office->kill();
        if (excelOpen == 1 && excel.Quit() != 0)
            if (auto office = officeOf(excel))
                office->kill();
        OleServerRegistry::instance().unregisterServer("Excel.Application");
    }

    // Attaches the workbook as the seller does, the start row on the first title.
    void attach()
    {
        // StartExcelClick is expected to set excelOpen and startRowChosen to 1. Row 2 holds the
        // first title, the fixture's B2.
        commands.StartExcelClick();
        ASSERT_EQ(excelOpen, 1);
        ASSERT_EQ(startRowChosen, 1);
        currentRow = 2;
    }

    // Each stopped office is kept in `stopped`, so the destructor can kill it whatever the test
    // reached.
    void stopOffice()
    {
        auto office = officeOf(excel);
        ASSERT_TRUE(office);
        ASSERT_EQ(::kill(office->pid(), SIGSTOP), 0);
        stopped.push_back(office);
    }

    std::string cell(int row, int col) { return Cp932::toUtf8(excel.ReadCell(row, col).ToAnsi()); }

    // The session supplies the folder and the fixture copies.
    SheetSession session; // the folder and the fixture; its own office is not used
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    WorkbookBar bar;
    QString path;
    std::vector<std::shared_ptr<SheetOffice>> stopped;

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

TEST_F(StoppedOffice, EachCommandEndsWithinOneCallLimitAndTheNextAttachHasAFreshOffice)
{
    const QString unanswered
        = QStringLiteral("エクセルが制限時間内に応答しませんでした（エラーコード 0x8001011F）。");
    const QString restart = QStringLiteral("\n\nKiotuでエクセルの再起動をして下さい。");
    // `name` labels the trace and the printed time. `lead` and `advice` wrap the shared unanswered
    // text in the expected message.
    struct Command {
        const char* name;
        std::function<void()> run;
        QString lead;
        QString advice;
    };
    const Command commandsOnIt[] = {
        { "閉じる", [this] { commands.CloseExcelClick(); },
            QStringLiteral("次のエラーにより、エクセルの終了に失敗しました。\n\n"),
            QStringLiteral("\n\n[EXCEL]ボタンでブックを開き直して下さい。") },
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
    // Round n saves the marker "saved n", and the next round must read it back.
    int round = 0;
    for (const Command& command : commandsOnIt) {
        SCOPED_TRACE(command.name);
        attach();
        // Each attach after a stopped office: a working one, with the
        // workbook as it was last saved.
        EXPECT_EQ(cell(2, 2), Title);
        // Round 0 finds the fixture's empty cell. Later rounds find the previous round's marker,
        // which its LiveCheck saved to disk.
        EXPECT_EQ(cell(9, 1), round == 0 ? "" : "saved " + std::to_string(round - 1));
        EXPECT_EQ(cell(9, 3), "") << "a change never saved is gone";
        ASSERT_EQ(excel.WriteToCell(9, 1, "saved " + std::to_string(round)), 0);
        ASSERT_EQ(excel.LiveCheck(), 0) << excel.ErrorMessage.toStdString();
        ASSERT_EQ(excel.WriteToCell(9, 3, "not saved"), 0);
        // The office is stopped after an unsaved write, so the next attach shows that the write is
        // gone.
        stopOffice();
        // Cleared so that only the command's own message is counted.
        messages.messages.clear();

        auto start = Clock::now();
        command.run();
        const long took = msSince(start);
        std::printf("%s on a stopped office: %ld ms\n", command.name, took);
        // One call limit plus the command's own work must stay under 15000 ms.
        EXPECT_LT(took, 15000);
        ASSERT_EQ(messages.messages.size(), 1u) << "no edit-mode fix, no second message";
        // startsWith lets any text follow the three expected parts.
        EXPECT_TRUE(messages.messages[0].text.startsWith(command.lead + unanswered + command.advice))
            << messages.messages[0].text.toStdString();
        EXPECT_EQ(excelOpen, 1);

        // No later call waits again: the office counts as not answering.
        start = Clock::now();
        // A call within the first second must fail with ServerUnavailable and not wait out another
        // limit.
        EXPECT_EQ(excel.WriteToCell(4, 4, "x"), -1);
        EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
        EXPECT_EQ(excel.LiveCheck(), -1);
        EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
        EXPECT_LT(msSince(start), 1000);
        ++round;
    }

    // Taken before the attach, which replaces the stopped office.
    const pid_t lastStopped = stopped.back()->pid();
    attach();
    EXPECT_EQ(cell(9, 1), "saved 2");
    EXPECT_EQ(cell(9, 3), "");
    EXPECT_NE(officeOf(excel)->pid(), lastStopped);
    for (auto& office : stopped)
        EXPECT_FALSE(office->running()) << "the attach ended the stopped office by its id";
    messages.messages.clear();
    // Closing after the faults leaves no message and keeps the workbook file.
    commands.CloseExcelClick();
    EXPECT_EQ(excelOpen, 0);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(QFileInfo::exists(path));
}

} // namespace
