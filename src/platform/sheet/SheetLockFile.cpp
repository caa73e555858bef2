#include "platform/sheet/SheetLockFile.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/sheet/SheetOffice.h"

namespace {

// True when a live process that we may look into has the file open.
bool openByAProcess(const struct stat& file)
{
    QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.at(0).isDigit())
            continue;
        QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            struct stat target { };
            if (stat(QFile::encodeName(fds.filePath(fd)).constData(), &target) == 0
                && target.st_dev == file.st_dev && target.st_ino == file.st_ino)
                return true;
        }
    }
    return false;
}

bool notOlder(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// The office saves through a temporary file beside the document
// ("lu<number>.tmp", with a lock of its own while it is written) that
// replaces it at the end; an office killed in between leaves both. Its
// temporary files are the ones of this user, written since it locked the
// document, that no process holds open.
void removeLeftTemporaryFiles(const QString& folder, const struct timespec& locked)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(
        { QStringLiteral("lu*.tmp") }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat info { };
        if (lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()
            || !notOlder(info.st_mtim, locked) || openByAProcess(info))
            continue;
        unlink(path.constData());
    }
}

enum class Holder {
    Nobody,
    Another, // another user's office, or a lock that cannot be read
    Live, // one of this program's offices that runs
    Ended, // one of this program's offices that has ended since
};

// Who holds the lock file at `path`; `written`: when it was written.
Holder holderOf(const QString& path, struct timespec& written)
{
    QFile lock(path);
    struct stat info { };
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Holder::Nobody;
    written = info.st_mtim;
    if (!S_ISREG(info.st_mode) || !lock.open(QIODevice::ReadOnly))
        return Holder::Another;
    // "user,system user,host,time,profile URL;"
    QStringList fields = QString::fromUtf8(lock.read(4096)).trimmed().split(QLatin1Char(','));
    lock.close();
    if (fields.size() < 5)
        return Holder::Another;
    QString profileUrl = fields[4];
    if (profileUrl.endsWith(QLatin1Char(';')))
        profileUrl.chop(1);
    QUrl url(profileUrl);
    if (!url.isLocalFile())
        return Holder::Another;
    // The office may name its profile's "user" folder.
    QString folder = url.toLocalFile();
    if (folder.endsWith(QStringLiteral("/user")))
        folder.chop(5);
    std::string profile = QFile::encodeName(folder).toStdString();
    if (!SheetOffice::ownProfile(profile))
        return Holder::Another;
    // One of ours: live while an office holds its profile that started
    // before the lock was written.
    struct timespec started { };
    if (SheetOffice::profileHeld(profile, &started) && notOlder(written, started))
        return Holder::Live;
    return Holder::Ended;
}

// Removes the locks that ended offices of this program left in the folder,
// and the temporary files of their unfinished saves.
void removeEndedOfficesFiles(const QString& folder)
{
    QDir dir(folder);
    const QStringList locks = dir.entryList(
        { QStringLiteral(".~lock.*#") }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    std::optional<struct timespec> earliest;
    for (const QString& name : locks) {
        struct timespec written { };
        if (holderOf(dir.filePath(name), written) != Holder::Ended)
            continue;
        if (!earliest || !notOlder(written, *earliest))
            earliest = written;
        QFile::remove(dir.filePath(name));
    }
    if (earliest)
        removeLeftTemporaryFiles(folder, *earliest);
}

} // namespace

namespace SheetLockFile {

QString pathFor(const QString& document)
{
    QFileInfo file(document);
    return file.absolutePath() + QStringLiteral("/.~lock.") + file.fileName() + QLatin1Char('#');
}

bool heldByAnother(const QString& document)
{
    removeEndedOfficesFiles(QFileInfo(document).absolutePath());
    struct timespec written { };
    const Holder holder = holderOf(pathFor(document), written);
    return holder == Holder::Another || holder == Holder::Live;
}

} // namespace SheetLockFile
