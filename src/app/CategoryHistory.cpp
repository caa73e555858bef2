/*
 * Reads, writes and reorders the recent-category list kept as a text file. Read takes the whole
 * file and splits it into lines, accepting LF or CR LF ends. Write joins the lines back with CR LF
 * and hands the bytes to FileReplacement. Add and MoveToTop only reorder an in-memory vector, so a
 * caller reads, edits and then writes.
 */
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

#include "platform/vcl/FileReplacement.h"

CategoryHistory::ReadResult CategoryHistory::Read(const std::string& path, std::vector<AnsiString>& lines)
{
    struct stat info { };
    // A missing file or a missing directory on the path is Missing. Any other stat failure is
    // Unreadable.
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
    // Directories and devices are refused before opening, so only a regular file's bytes are ever
    // split.
    if (!S_ISREG(info.st_mode))
        return ReadResult::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Unreadable;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return ReadResult::Unreadable;
    // The vector is cleared only after a successful read, so on any failure the caller's lines
    // stay as they were.
    lines.clear();
    std::size_t p = 0;
    while (p < bytes.size()) {
        std::size_t eol = bytes.find('\n', p);
        std::size_t end = eol == std::string::npos ? bytes.size() : eol;
        // Only the one CR directly before the LF is dropped: "a\r\r\n" keeps "a\r". A last line
        // without LF is kept, but a trailing LF adds no empty line.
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
    return FileReplacement::Replace(path, bytes, error);
}

void CategoryHistory::Add(std::vector<AnsiString>& lines, const AnsiString& entry)
{
    auto same = std::find(lines.begin(), lines.end(), entry);
    if (same != lines.end()) {
        MoveToTop(lines, static_cast<int>(same - lines.begin()));
        return;
    }
    // The test is equality, not >=, so a list already longer than MaxEntries grows by one instead
    // of being cut.
    if (static_cast<int>(lines.size()) == MaxEntries)
        lines.pop_back();
    lines.insert(lines.begin(), entry);
}

void CategoryHistory::MoveToTop(std::vector<AnsiString>& lines, int index)
{
    // Index 0 is already on top; an out-of-range index is quietly ignored.
    if (index <= 0 || index >= static_cast<int>(lines.size()))
        return;
    // Rotating the range [0, index+1) puts element index first and shifts the ones above it down
    // by one: {a,b,c} with index 2 gives {c,a,b}.
    std::rotate(lines.begin(), lines.begin() + index, lines.begin() + index + 1);
}
