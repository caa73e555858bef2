/*
 * Takes write access away from a folder for the object's lifetime and gives it back in the
 * destructor. An ordinary user loses the folder's write bits. For root, whom the mode does not
 * stop, the filesystem's immutable flag is set and later cleared through ioctl.
 */
#include "tests/support/UnwritableFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>

UnwritableFolder::UnwritableFolder(const QString& path)
    : m_path(path)
{
    if (geteuid() == 0) {
        m_immutable = true;
        m_made = setImmutable(true);
    } else {
        m_made = QFile::setPermissions(
            path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    }
}

UnwritableFolder::~UnwritableFolder()
{
    // When the constructor failed, the folder is left exactly as it is.
    if (!m_made)
        return;
    if (m_immutable)
        setImmutable(false);
    else
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool UnwritableFolder::setImmutable(bool on) const
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; every other flag read just before is written back
        // unchanged.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
