/*
 * Replaces a file through a temporary file next to it. The constructor follows links to the real
 * target. open() checks that target and creates the temporary file beside it, and write() fills
 * it. commit() gives it the mode, and optionally the modification time, syncs it, renames it over
 * the target and syncs the folder. The destructor closes a descriptor still open and deletes the
 * temporary file unless commit renamed it; every failure goes through fail(), whose text names the
 * path as given.
 */
#include "platform/vcl/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path)
{
    // For "/a/b" the folder is "/a", for "/b" it is "/", and for a bare "b" it is ".".
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file a path finally names: links are followed, also when the last
// one points at a file not made yet. A relative link is taken from the
// link's own folder.
std::string resolveLinks(const std::string& path)
{
    std::string current = path;
    // At most 40 links are followed, so a loop of links ends; the path reached after the last hop
    // is returned as it is.
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        // readlink adds no terminator, so the string is built from n; n < 0 means current is not a
        // link or does not exist, which ends the walk there.
        ssize_t n = readlink(current.c_str(), buffer, sizeof buffer - 1);
        if (n < 0)
            return current;
        std::string link(buffer, static_cast<std::size_t>(n));
        // For /a/b pointing at "c" the next path is /a/c; an absolute link replaces the path
        // whole.
        current = link[0] == '/' ? link : folderOf(current) + "/" + link;
    }
    return current;
}

mode_t defaultMode()
{
    // umask can only be read by setting it, so it is set to 0 and restored at once; with a mask of
    // 022 the mode is 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

FileReplacement::FileReplacement(const std::string& path)
    : m_path(path)
    , m_target(resolveLinks(path))
{
}

FileReplacement::~FileReplacement()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Once renamed, the temporary name belongs to the target, so it is not removed.
    if (!m_temp.empty() && !m_committed)
        ::unlink(m_temp.c_str());
}

bool FileReplacement::fail(const std::string& what, int code)
{
    // A zero code still gives a message, that of EIO.
    m_error = what + " " + m_path + ": " + std::strerror(code ? code : EIO);
    return false;
}

bool FileReplacement::open()
{
    struct stat old { };
    if (stat(m_target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode))
            return fail("cannot replace", EINVAL);
        // No write bit counts also for a user whom the system would let write.
        if ((old.st_mode & 0222) == 0)
            return fail("cannot write", EACCES);
        if (access(m_target.c_str(), W_OK) != 0)
            return fail("cannot write", errno);
    }
    auto slash = m_target.rfind('/');
    std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    // For /d/f the temporary file is /d/.~f.XXXXXX, in the target's own folder, so that rename
    // moves it within one file system.
    std::string temp = folderOf(m_target) + "/.~" + name + ".XXXXXX";
    // mkstemp replaces the X's in place and creates the file exclusively.
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return fail("cannot write", errno);
    m_fd = fd;
    m_temp = temp;
    return true;
}

bool FileReplacement::write(const std::string& bytes)
{
    if (m_fd < 0)
        return fail("cannot write", EBADF);
    // Short writes continue from done and an interrupted write is retried; a return of zero counts
    // as a failure.
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot write", errno);
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileReplacement::commit()
{
    if (m_temp.empty())
        return fail("cannot write", EBADF);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Opened again by its name: whoever filled it may have put a new file
    // in its place.
    int fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("cannot write", errno);
    struct stat old { };
    const bool existed = stat(m_target.c_str(), &old) == 0;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    mode_t mode = existed ? (old.st_mode & 07777) : defaultMode();
    bool ok = fchmod(fd, mode) == 0;
    if (ok && existed && m_keepTime) {
        // UTIME_OMIT leaves the access time alone; only the modification time is copied.
        const struct timespec times[2] = { { 0, UTIME_OMIT }, old.st_mtim };
        ok = futimens(fd, times) == 0;
    }
    // Each step runs only when the ones before it succeeded; errno is taken before close can
    // change it.
    ok = ok && fsync(fd) == 0;
    int code = ok ? 0 : errno;
    ::close(fd);
    if (!ok)
        return fail("cannot write", code);
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return fail("cannot replace", errno);
    // Set before the folder sync, whose failure is ignored: the replacement has already happened.
    m_committed = true;
    // The rename itself reaches the disk with its folder.
    int folder = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        ::close(folder);
    }
    return true;
}

bool FileReplacement::Replace(const std::string& path, const std::string& bytes, std::string& error)
{
    // When a step fails, the destructor of file removes the temporary file.
    FileReplacement file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    error = file.error();
    return false;
}
