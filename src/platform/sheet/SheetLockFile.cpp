#include "platform/sheet/SheetLockFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>

#include "platform/sheet/SheetOffice.h"

namespace SheetLockFile {

QString pathFor(const QString& document)
{
    QFileInfo file(document);
    return file.absolutePath() + QStringLiteral("/.~lock.") + file.fileName() + QLatin1Char('#');
}

bool heldByAnother(const QString& document)
{
    QString path = pathFor(document);
    QFile lock(path);
    if (!lock.exists())
        return false;
    if (!lock.open(QIODevice::ReadOnly))
        return true;
    // "user,system user,host,time,profile URL;"
    QStringList fields = QString::fromUtf8(lock.read(4096)).trimmed().split(QLatin1Char(','));
    lock.close();
    if (fields.size() < 5)
        return true;
    QString profileUrl = fields[4];
    if (profileUrl.endsWith(QLatin1Char(';')))
        profileUrl.chop(1);
    QUrl url(profileUrl);
    if (!url.isLocalFile())
        return true;
    // The office may name its profile's "user" folder.
    QString folder = url.toLocalFile();
    if (folder.endsWith(QStringLiteral("/user")))
        folder.chop(5);
    std::string profile = QFile::encodeName(folder).toStdString();
    if (!SheetOffice::ownProfile(profile))
        return true;
    // One of ours: live while an office holds its profile that started
    // before the lock was written.
    struct timespec started { };
    struct stat written { };
    if (SheetOffice::profileHeld(profile, &started)
        && stat(QFile::encodeName(path).constData(), &written) == 0
        && (written.st_mtim.tv_sec > started.tv_sec
            || (written.st_mtim.tv_sec == started.tv_sec && written.st_mtim.tv_nsec >= started.tv_nsec)))
        return true;
    QFile::remove(path);
    return false;
}

} // namespace SheetLockFile
