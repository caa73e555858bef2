#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <QDir>
#include <QFile>

#include "automation/TExcel.h"
#include "platform/ole/HResult.h"
#include "platform/sheet/SheetOfficeImpl.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

namespace {

using Clock = std::chrono::steady_clock;

std::string text(TExcel& excel, int row, int col)
{
    return Cp932::toUtf8(excel.ReadCell(row, col).ToAnsi());
}

// Stores a copy of a workbook protected by a password, with the office's own calls.
void storeWithPassword(SheetOffice& office, const QString& from, const QString& to)
{
    using namespace css;
    uno::Reference<frame::XComponentLoader> loader(office.impl().desktop, uno::UNO_QUERY_THROW);
    uno::Sequence<beans::PropertyValue> hidden(1);
    hidden.getArray()[0].Name = "Hidden";
    hidden.getArray()[0].Value <<= true;
    auto document = loader->loadComponentFromURL(Uno::fileUrl(from), "_blank", 0, hidden);
    uno::Sequence<beans::PropertyValue> args(2);
    args.getArray()[0].Name = "FilterName";
    args.getArray()[0].Value <<= rtl::OUString("MS Excel 97");
    args.getArray()[1].Name = "Password";
    args.getArray()[1].Value <<= rtl::OUString("secret");
    uno::Reference<frame::XStorable>(document, uno::UNO_QUERY_THROW)->storeToURL(Uno::fileUrl(to), args);
    uno::Reference<util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(true);
}

bool isGoneCode(HRESULT code)
{
    return code == HResult::ServerUnavailable || code == HResult::Disconnected;
}

// Faults of the office under the driver: killed by its id, stopped.
class SheetFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = new SheetSession(); }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }

    void SetUp() override
    {
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
        path = s_session->copyFixture(QStringLiteral("item.xlsx"));
    }

    void TearDown() override
    {
        auto office = s_session->lastOffice();
        if (office && office->running())
            ::kill(office->pid(), SIGCONT);
    }

    void attach(TExcel& excel)
    {
        ASSERT_EQ(excel.Startup(), 0);
        ASSERT_EQ(excel.OpenFile(QFile::encodeName(path).constData()), 0) << excel.ErrorMessage.toStdString();
        excel.SetSheetNo(1);
    }

    static SheetSession* s_session;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    QString path;
};

SheetSession* SheetFaults::s_session = nullptr;

TEST_F(SheetFaults, KilledOfficeFailsTheAliveCheckAndANewOneTakesOver)
{
    TExcel excel;
    attach(excel);
    ASSERT_EQ(excel.WriteToCell(1, 1, "saved"), 0);
    ASSERT_EQ(excel.LiveCheck(), 0);
    ASSERT_EQ(excel.WriteToCell(1, 1, "not saved"), 0);
    int starts = s_session->starts();
    s_session->lastOffice()->kill();

    EXPECT_EQ(excel.LiveCheck(), -1);
    EXPECT_TRUE(isGoneCode(excel.ErrorCode)) << std::hex << excel.ErrorCode;
    EXPECT_EQ(excel.WriteToCell(2, 2, "x"), -1);
    EXPECT_TRUE(isGoneCode(excel.ErrorCode));
    EXPECT_EQ(text(excel, 2, 2), "");

    // What the callers do on -1: a new start.
    attach(excel);
    EXPECT_EQ(s_session->starts(), starts + 1);
    EXPECT_EQ(text(excel, 1, 1), "saved");
    EXPECT_EQ(excel.Quit(), 0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SheetFaults, OfficeKilledDuringASaveLeavesAWholeWorkbook)
{
    // A workbook with enough cells that a save takes a while, killed at
    // several moments of a save; each next start opens it and finds one
    // whole version, the old or the new.
    std::string expected; // what the last round's save must have left
    for (int delayMs : { 0, 40, 150, -1 }) {
        SCOPED_TRACE(delayMs);
        TExcel excel;
        attach(excel);
        if (!expected.empty()) {
            std::string marker = text(excel, 1, 1);
            if (expected == "new")
                EXPECT_EQ(marker, "new") << "a save reported done is on disk";
            else
                EXPECT_TRUE(marker == "old" || marker == "new") << marker;
            EXPECT_EQ(text(excel, 2, 2), "ブルーレイ　レコーダー　①～②")
                << "the rest of the workbook is intact";
            EXPECT_EQ(text(excel, 200, 4), "説明のテキスト 200");
        }
        if (delayMs < 0) {
            EXPECT_EQ(excel.Quit(), 0);
            break;
        }
        for (int row = 10; row <= 200; ++row)
            ASSERT_EQ(excel.WriteToCell(row, 4, Cp932::fromUtf8("説明のテキスト ") + std::to_string(row)), 0);
        ASSERT_EQ(excel.WriteToCell(1, 1, "old"), 0);
        ASSERT_EQ(excel.LiveCheck(), 0);
        ASSERT_EQ(excel.WriteToCell(1, 1, "new"), 0);

        pid_t office = s_session->lastOffice()->pid();
        std::thread killer([office, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(office, SIGKILL);
        });
        int result = excel.LiveCheck();
        killer.join();
        // The killed office is gone only once the system has ended it; the
        // next round must not be handed the dying one.
        auto dying = s_session->lastOffice();
        for (int i = 0; i < 500 && dying->running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (result == -1) {
            EXPECT_TRUE(isGoneCode(excel.ErrorCode)) << std::hex << excel.ErrorCode;
        }
        expected = result == 0 ? "new" : "either";
    }
}

TEST_F(SheetFaults, AnOfficeThatLeftACallUnansweredIsGivenUpAndANewOneTakesOver)
{
    TExcel excel;
    attach(excel);
    ASSERT_EQ(excel.WriteToCell(1, 1, "saved"), 0);
    ASSERT_EQ(excel.LiveCheck(), 0);
    auto office = s_session->lastOffice();
    office->setLimits(std::chrono::milliseconds(1500), std::chrono::milliseconds(1500));
    ::kill(office->pid(), SIGSTOP);

    // One call waits its limit; every later one fails at once, and none is
    // told as a call the office rejected.
    auto start = Clock::now();
    EXPECT_EQ(text(excel, 2, 2), "");
    EXPECT_EQ(excel.ErrorCode, HResult::Timeout);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1400);
    start = Clock::now();
    EXPECT_EQ(excel.WriteToCell(3, 3, "x"), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
    EXPECT_EQ(excel.LiveCheck(), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
    EXPECT_EQ(excel.Quit(), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 500);

    // Going on again does not make it answer again: a new start ends it.
    ::kill(office->pid(), SIGCONT);
    EXPECT_EQ(excel.WriteToCell(3, 3, "x"), -1);
    EXPECT_FALSE(office->answering());
    int starts = s_session->starts();
    attach(excel);
    EXPECT_EQ(s_session->starts(), starts + 1);
    EXPECT_FALSE(office->running()) << "ended by its id";
    EXPECT_EQ(text(excel, 1, 1), "saved");
    EXPECT_EQ(excel.Quit(), 0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SheetFaults, ASaveThatRanPastItsLimitIsNotKnownToHaveFinished)
{
    TExcel excel;
    attach(excel);
    auto office = s_session->lastOffice();
    office->setLimits(std::chrono::milliseconds(1500), std::chrono::milliseconds(300));
    // A save the office takes longer over than its limit (the office
    // answers; only the save itself is slow).
    try {
        office->impl().saveCall([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            return Variant();
        });
        ADD_FAILURE() << "the save past its limit did not fail";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), HResult::Pending) << e.Message().toStdString();
    }
    EXPECT_FALSE(office->answering());
    EXPECT_EQ(excel.LiveCheck(), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::ServerUnavailable);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // the slow call's thread ends
}

TEST_F(SheetFaults, WorkbookThatCannotBeOpenedFailsTheOpen)
{
    QString broken = s_session->path(QStringLiteral("broken.xlsx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 this is no workbook");
    file.close();
    TExcel excel;
    ASSERT_EQ(excel.Startup(), 0);
    EXPECT_EQ(excel.OpenFile(QFile::encodeName(broken).constData()), -1);
    EXPECT_NE(excel.ErrorCode, 0);
    EXPECT_EQ(
        excel.OpenFile(QFile::encodeName(s_session->path(QStringLiteral("none.xlsx"))).constData()), -1);
    EXPECT_NE(excel.ErrorCode, 0);
    // Protected by a password, with no one to ask for it: a failed open.
    QString locked = s_session->path(QStringLiteral("locked.xls"));
    storeWithPassword(*s_session->office(), path, locked);
    EXPECT_EQ(excel.OpenFile(QFile::encodeName(locked).constData()), -1);
    EXPECT_EQ(excel.ErrorCode, HResult::Exception);
    EXPECT_TRUE(excel.ErrorMessage.contains(QStringLiteral("password"))) << excel.ErrorMessage.toStdString();
    EXPECT_EQ(excel.OpenFile(QFile::encodeName(path).constData()), 0) << "the office goes on";
    EXPECT_EQ(excel.Quit(), 0);
}

} // namespace
