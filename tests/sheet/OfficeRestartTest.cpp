#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "automation/TExcel.h"
#include "platform/ole/OleServerRegistry.h"
#include "platform/sheet/SheetObject.h"
#include "platform/sheet/SheetOfficeImpl.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/util/XCloseable.hpp>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto CallLimit = std::chrono::milliseconds(2000);
constexpr auto DocumentLimit = std::chrono::milliseconds(4000);
constexpr const char* Title = "ブルーレイ　レコーダー　①～②"; // B2 of the fixture

QString sourceFile(const QString& name)
{
    QString root = qEnvironmentVariable("KIOTU_SOURCE_DIR",
        QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../..")));
    return QDir(root).filePath(QStringLiteral("tests/sheet/data/") + name);
}

std::string profileBase()
{
    QString build = qEnvironmentVariable("KIOTU_BUILD_DIR", QDir::tempPath());
    return QDir(build).filePath(QStringLiteral("sheet-profiles/office-restart")).toStdString();
}

std::shared_ptr<SheetOffice> officeOf(const TExcel& excel)
{
    auto object = std::dynamic_pointer_cast<SheetObject>(excel.Excel.Object());
    return object ? object->office() : nullptr;
}

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0;
}

long secondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The program's own server, started as the program starts it (headless,
// with short time limits so that a stopped office is given up soon), and
// the attach of a workbook as the bar's workbook command does it.
class OfficeRestart : public ::testing::Test {
protected:
    OfficeRestart()
    {
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
        SheetServerOptions server;
        server.office.display = SheetDisplay::Headless;
        server.office.profileDir = profileBase();
        server.office.endWithProgram = true;
        server.office.callLimit = CallLimit;
        server.office.documentLimit = DocumentLimit;
        server.office.startLimit = std::chrono::milliseconds(180000);
        RegisterSheetServer(server);
        good = folder.filePath(QStringLiteral("item.xlsx"));
        QFile::copy(sourceFile(QStringLiteral("item.xlsx")), good);
        QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner);
        damaged = folder.filePath(QStringLiteral("damaged.xlsx"));
        QFile file(damaged);
        file.open(QIODevice::WriteOnly);
        file.write("PK\x03\x04 damaged beyond repair");
    }
    ~OfficeRestart() override { OleServerRegistry::instance().unregisterServer("Excel.Application"); }

    // A running office that answers is reused (its workbook saved and
    // closed); else a new one is started. False when the file did not open.
    bool attach(const QString& path)
    {
        if (!started || excel.LiveCheck() == -1) {
            if (excel.Startup() != 0)
                return false;
            started = true;
        } else {
            excel.CloseBook();
        }
        if (excel.OpenFile(QFile::encodeName(path).constData()) == -1) {
            excel.Quit();
            return false;
        }
        excel.SetSheetNo(1);
        return true;
    }

    std::string title() { return Cp932::toUtf8(excel.ReadCell(2, 2).ToAnsi()); }

    // The attached workbook is the file itself, not a read-only copy.
    void expectSaved()
    {
        EXPECT_EQ(excel.WriteToCell(1, 1, "attached"), 0);
        EXPECT_EQ(excel.LiveCheck(), 0) << excel.ErrorMessage.toStdString();
    }

    void report(const char* sequence, Clock::time_point start)
    {
        std::printf("%s: %ld ms\n", sequence, secondsSince(start));
    }

    FakeWindowSystem windows;
    RecordingMessageSink messages;
    QTemporaryDir folder;
    QString good;
    QString damaged;
    TExcel excel;
    bool started = false;
};

TEST_F(OfficeRestart, EverySequenceEndsWithTheWorkbookAttached)
{
    // good → damaged → good
    auto start = Clock::now();
    ASSERT_TRUE(attach(good)) << excel.ErrorMessage.toStdString();
    EXPECT_EQ(title(), Title);
    auto first = officeOf(excel);
    ASSERT_TRUE(first);
    pid_t firstPid = first->pid();
    EXPECT_EQ(first->profileDir(), profileBase());
    first.reset();
    EXPECT_FALSE(attach(damaged));
    ASSERT_TRUE(attach(good)) << excel.ErrorMessage.toStdString();
    EXPECT_EQ(title(), Title);
    EXPECT_EQ(excel.ErrorCode, 0);
    EXPECT_TRUE(processGone(firstPid)) << "the old office has ended";
    EXPECT_EQ(officeOf(excel)->profileDir(), profileBase()) << "its profile is free again, and fast";
    report("good, damaged, good", start);
    expectSaved();

    // attach → the workbook closed in the office → attach
    start = Clock::now();
    auto office = officeOf(excel);
    pid_t closedPid = office->pid();
    {
        using namespace css;
        auto components = office->impl().desktop->getComponents()->createEnumeration();
        while (components->hasMoreElements())
            uno::Reference<util::XCloseable>(components->nextElement(), uno::UNO_QUERY_THROW)->close(true);
    }
    office.reset();
    ASSERT_TRUE(attach(good)) << excel.ErrorMessage.toStdString();
    EXPECT_EQ(title(), Title);
    EXPECT_TRUE(processGone(closedPid));
    report("attach, closed in the office, attach", start);
    expectSaved();

    // office stopped → next command: the stopped one is given up after one
    // call's time limit and ended by its id; a new one starts.
    office = officeOf(excel);
    pid_t stoppedPid = office->pid();
    office.reset();
    ASSERT_EQ(::kill(stoppedPid, SIGSTOP), 0);
    start = Clock::now();
    ASSERT_TRUE(attach(good)) << excel.ErrorMessage.toStdString();
    EXPECT_EQ(title(), Title);
    long took = secondsSince(start);
    EXPECT_TRUE(processGone(stoppedPid)) << "the stopped office was killed";
    if (!processGone(stoppedPid))
        ::kill(stoppedPid, SIGKILL);
    report("stopped, next command", start);
    // One document call's limit plus one warm start, with room for a busy machine.
    EXPECT_LT(took, DocumentLimit.count() + 60000);
    EXPECT_EQ(officeOf(excel)->profileDir(), profileBase());
    expectSaved();

    EXPECT_EQ(excel.Quit(), 0) << excel.ErrorMessage.toStdString();
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
