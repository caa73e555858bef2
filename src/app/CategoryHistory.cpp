#include "app/CategoryHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

CategoryHistory::ReadResult CategoryHistory::Read(const std::string& path, std::vector<AnsiString>& lines)
{
    struct stat info { };
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
    if (!S_ISREG(info.st_mode))
        return ReadResult::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Unreadable;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return ReadResult::Unreadable;
    lines.clear();
    std::size_t p = 0;
    while (p < bytes.size()) {
        std::size_t eol = bytes.find('\n', p);
        std::size_t end = eol == std::string::npos ? bytes.size() : eol;
        std::size_t lineEnd = end > p && bytes[end - 1] == '\r' ? end - 1 : end;
        lines.emplace_back(bytes, p, lineEnd - p);
        p = eol == std::string::npos ? bytes.size() : eol + 1;
    }
    return ReadResult::Ok;
}

bool CategoryHistory::Write(const std::string& path, const std::vector<AnsiString>& lines, std::string& error)
{
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    // The new contents go to a file of their own beside the old one, which
    // is replaced only once they are completely on disk.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat old { };
    mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = path + ": " + std::strerror(failure ? failure : EIO);
    }
    return ok;
}

void CategoryHistory::Add(std::vector<AnsiString>& lines, const AnsiString& entry)
{
    auto same = std::find(lines.begin(), lines.end(), entry);
    if (same != lines.end()) {
        MoveToTop(lines, static_cast<int>(same - lines.begin()));
        return;
    }
    if (static_cast<int>(lines.size()) == MaxEntries)
        lines.pop_back();
    lines.insert(lines.begin(), entry);
}

void CategoryHistory::MoveToTop(std::vector<AnsiString>& lines, int index)
{
    if (index <= 0 || index >= static_cast<int>(lines.size()))
        return;
    std::rotate(lines.begin(), lines.begin() + index, lines.begin() + index + 1);
}
