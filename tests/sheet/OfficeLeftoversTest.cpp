// What an office killed in the middle of a save leaves beside the seller's
// workbook (its lock file, the save's temporary file) is gone after the
// next attach; another user's lock stays.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "automation/TExcel.h"
#include "platform/sheet/SheetLockFile.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

namespace {

// Matches both kinds of leftover by name: lock files such as ".~lock.item.xlsx#" and the save's
// "lu*.tmp" files. QDir::Hidden is needed because the lock names start with a dot, which QDir
// skips without it.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral(".~lock.*#"), QStringLiteral("lu*.tmp") },
        QDir::Files | QDir::Hidden | QDir::System);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT_TRUE here only returns from this helper, so the calling test keeps running
    // with the file unwritten.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be opened, so a lock that was deleted compares
    // unequal to the bytes it held.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OfficeLeftovers : public ::testing::Test {
protected:
    OfficeLeftovers()
    {
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
    }

    SheetSession session;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
};

} // namespace

TEST_F(OfficeLeftovers, OfficeKilledDuringASaveLeavesNothingOfOursAfterTheNextAttach)
{
    const QString book = session.copyFixture(QStringLiteral("item.xlsx"));
    const QString folder = QFileInfo(book).absolutePath();
    // Another user's office has a workbook of the same folder open.
    const QString other = session.path(QStringLiteral("other.xlsx"));
    ASSERT_TRUE(QFile::copy(book, other));
    // A lock shaped as if another user's office wrote it, with another user, host and profile. The
    // next attach must leave it alone byte for byte.
    const QByteArray otherLock
        = ",other,otherhost,16.12.2026 09:00,file:///home/other/.config/libreoffice/4;";
    writeFile(SheetLockFile::pathFor(other), otherLock);

    {
        TExcel excel;
        ASSERT_EQ(excel.Startup(), 0);
        ASSERT_EQ(excel.OpenFile(QFile::encodeName(book).constData()), 0) << excel.ErrorMessage.toStdString();
        excel.SetSheetNo(1);
        ASSERT_TRUE(QFile::exists(SheetLockFile::pathFor(book)));
        // Two hundred unsaved cells give the save below real data to write.
        for (int row = 1; row <= 200; ++row)
            ASSERT_EQ(excel.WriteToCell(row, 5, "保存の途中"), 0);

        // The office is killed as soon as its save has begun its temporary file.
        const pid_t office = session.lastOffice()->pid();
        std::atomic<bool> killed { false };
        std::atomic<bool> stop { false };
        // Polls the folder every 200 microseconds and kills the office with SIGKILL as soon as the
        // first "lu*.tmp" appears, so the office dies partway through its save. If SaveAs returns
        // before any temporary file shows, stop ends the loop and killed stays false.
        std::thread killer([&] {
            while (!stop) {
                const QStringList temporary
                    = QDir(folder).entryList({ QStringLiteral("lu*.tmp") }, QDir::Files | QDir::Hidden);
                if (!temporary.isEmpty()) {
                    ::kill(office, SIGKILL);
                    killed = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        // The result is not checked because the office is killed under this call; only what it
        // leaves on disk matters.
        excel.SaveAs(QFile::encodeName(book).constData());
        stop = true;
        killer.join();
        ASSERT_TRUE(killed) << "the save began no temporary file beside the workbook";
        // Confirms the starting state: the kill really left a temporary file for the next attach
        // to deal with.
        EXPECT_FALSE(leftovers(folder).filter(QStringLiteral("lu")).isEmpty()) << "the kill left it";
    }

    // The next attach, in a new office.
    TExcel excel;
    ASSERT_EQ(excel.Startup(), 0);
    ASSERT_EQ(excel.OpenFile(QFile::encodeName(book).constData()), 0) << excel.ErrorMessage.toStdString();
    QStringList left = leftovers(folder);
    // With the new office's own lock removed, the only name expected is the other user's lock. The
    // killed office's lock and its "lu*.tmp" must both be gone.
    left.removeAll(QFileInfo(SheetLockFile::pathFor(book)).fileName()); // the new office's own
    EXPECT_EQ(left, QStringList { QFileInfo(SheetLockFile::pathFor(other)).fileName() });
    EXPECT_EQ(bytesOf(SheetLockFile::pathFor(other)), otherLock) << "another's lock is never touched";
    excel.SetSheetNo(1);
    EXPECT_EQ(excel.WriteToCell(1, 1, "saved"), 0);
    // A successful LiveCheck shows the workbook was opened for writing despite the lock the killed
    // office left.
    EXPECT_EQ(excel.LiveCheck(), 0) << "opened for writing: " << excel.ErrorMessage.toStdString();
    EXPECT_EQ(excel.Quit(), 0) << excel.ErrorMessage.toStdString();
}
