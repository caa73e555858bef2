/*
 * Checks how the sheet driver saves workbooks it must not change and workbooks reached through a
 * link. A file that is read-only, or locked by another user's office, opens read-only; every save
 * or close then fails, and the file's bytes, its mode and the foreign lock stay as they were. A
 * stale lock, whose profile is one of our own offices that has ended, does not block writing.
 * Saving through a symbolic link writes the target while keeping both the link and the target's
 * mode.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include "automation/TExcel.h"
#include "platform/sheet/SheetLockFile.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    // Keeps only the permission bits, so 0640 compares directly; the result is 0 when stat fails.
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool isLink(const QString& path)
{
    struct stat info { };
    // lstat examines the link itself rather than the file it points to.
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Saves that must not touch a protected file, and saves that must reach a
// file's real place.
class ProtectedWorkbook : public ::testing::Test {
protected:
    ProtectedWorkbook()
    {
        windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });
    }

    std::string cell(int row, int col) { return Cp932::toUtf8(excel.ReadCell(row, col).ToAnsi()); }

    bool open(const QString& path)
    {
        if (excel.OpenFile(QFile::encodeName(path).constData()) != 0)
            return false;
        excel.SetSheetNo(1);
        return true;
    }

    // Closes the workbook without saving it.
    void closeUnsaved() { excel.Book.OleProcedure("Close"); }

    SheetSession session;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    TExcel excel;
};

TEST_F(ProtectedWorkbook, ProtectedFilesStayAsTheyWereAndLinksReachTheirTarget)
{
    ASSERT_EQ(excel.Startup(), 0);

    // Read-only and locked by another user's office: opened read-only;
    // every save fails with the driver's error and leaves the file alone.
    QString readOnly = session.copyFixture(QStringLiteral("item.xlsx"));
    // This file is refused by its mode. The next one, "locked", stays writable (0664) and is
    // refused only because of the foreign lock beside it.
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    QString locked = session.path(QStringLiteral("locked.xlsx"));
    ASSERT_TRUE(QFile::copy(readOnly, locked));
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0664), 0);
    const QByteArray otherLock
        = ",other,otherhost,16.12.2026 09:00,file:///home/other/.config/libreoffice/4;";
    writeFile(SheetLockFile::pathFor(locked), otherLock);
    for (const QString& path : { readOnly, locked }) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = bytesOf(path);
        const mode_t mode = modeOf(path);
        ASSERT_TRUE(open(path)) << excel.ErrorMessage.toStdString();
        EXPECT_EQ(excel.GetReadOnly(), 1) << "known at attach";
        EXPECT_EQ(cell(2, 2), "ブルーレイ　レコーダー　①～②");
        // The open copy may change in the office; every save attempt must then fail with
        // AccessDenied and a message mentioning "read-only".
        EXPECT_EQ(excel.WriteToCell(1, 1, "changed"), 0) << "the open copy may change";
        EXPECT_EQ(excel.LiveCheck(), -1);
        EXPECT_EQ(excel.ErrorCode, HResult::AccessDenied);
        EXPECT_TRUE(excel.ErrorMessage.contains(QStringLiteral("read-only")))
            << excel.ErrorMessage.toStdString();
        EXPECT_EQ(excel.SaveAs(QFile::encodeName(path).constData()), -1);
        EXPECT_EQ(excel.CloseBook(), -1);
        // After the failed save, save-as and close, the file on disk keeps its bytes and its mode.
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(modeOf(path), mode);
        closeUnsaved();
    }
    EXPECT_EQ(bytesOf(SheetLockFile::pathFor(locked)), otherLock) << "another's lock is never touched";

    // A lock left by one of our offices that has ended (killed) is stale:
    // the workbook opens for writing and its lock goes.
    QTemporaryDir endedProfile;
    // An empty marker in a temporary profile folder. The lock below names this folder by URL, with
    // this user and this host, so the driver treats it as left by one of our ended offices.
    writeFile(endedProfile.filePath(QStringLiteral(".kiotu-office.lock")), QByteArray());
    QString stale = session.path(QStringLiteral("stale.xlsx"));
    ASSERT_TRUE(QFile::copy(readOnly, stale));
    ASSERT_EQ(chmod(QFile::encodeName(stale).constData(), 0600), 0);
    writeFile(SheetLockFile::pathFor(stale),
        ",kiotu,thishost,16.12.2026 09:00," + QUrl::fromLocalFile(endedProfile.path()).toEncoded() + ";");
    ASSERT_TRUE(open(stale));
    EXPECT_EQ(excel.GetReadOnly(), 0);
    ASSERT_EQ(excel.WriteToCell(1, 1, "saved"), 0);
    EXPECT_EQ(excel.LiveCheck(), 0) << excel.ErrorMessage.toStdString();
    // Saving over the stale lock keeps the file's 0600 mode.
    EXPECT_EQ(modeOf(stale), 0600u);
    closeUnsaved();

    // Through a link: the target is written, the link stays, the mode too.
    QString target = session.path(QStringLiteral("target.xlsx"));
    ASSERT_TRUE(QFile::copy(readOnly, target));
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0640), 0);
    QString link = session.path(QStringLiteral("link.xlsx"));
    // The link target is relative, so it resolves inside the session folder, next to the link.
    ASSERT_EQ(symlink("target.xlsx", QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(open(link));
    ASSERT_EQ(excel.WriteToCell(1, 1, "through the link"), 0);
    EXPECT_EQ(excel.LiveCheck(), 0) << excel.ErrorMessage.toStdString();
    EXPECT_EQ(excel.CloseBook(), 0);
    // The link is still a link after the save, and the target kept 0640; reopening the target
    // shows the write landed there.
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(modeOf(target), 0640u);
    ASSERT_TRUE(open(target));
    EXPECT_EQ(cell(1, 1), "through the link");
    EXPECT_EQ(excel.Quit(), 0) << excel.ErrorMessage.toStdString();
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
