/*
 * Tests CategoryHistory's list and its file form. Add puts the entry first and moves an exact
 * duplicate to the top instead of adding it again. A full list of 25 loses its oldest line, while
 * a longer list is not cut. Read and Write keep the bytes unchanged. A write that fails leaves the
 * earlier file intact and adds no stray file; a file size limit makes the disk look full.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/CategoryHistory.h"
#include "tests/support/FileBytes.h"

namespace {

using Lines = std::vector<AnsiString>;

// Lines entry0 ^/0 up to entry<count-1> ^/<count-1> are all distinct, so only the repeated case
// holds an equal line.
Lines numbered(int count)
{
    Lines lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("entry" + std::to_string(i) + " ^/" + std::to_string(i));
    return lines;
}

// Files larger than `bytes` cannot be written while it lives.
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the hard one. SIGXFSZ is ignored so that an oversized
    // write fails with an error instead of ending the test program.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit first, then the earlier handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved {};
    void (*m_handler)(int);
};

} // namespace

TEST(CategoryHistory, AddKeepsOrderAndCap)
{
    Lines full = numbered(25);
    // From 25 lines, the last line entry24 drops out and the new line goes first, which leaves 25.
    Lines fullAfter = full;
    fullAfter.pop_back();
    fullAfter.insert(fullAfter.begin(), "new ^/1");

    Lines longer = numbered(30);
    // 30 lines become 31: nothing is dropped from a list that is already over 25.
    Lines longerAfter = longer;
    longerAfter.insert(longerAfter.begin(), "new ^/1");

    Lines repeated = numbered(25);
    Lines repeatedAfter = repeated;
    // entry24 is the 25th line. Removing it and putting it on top keeps 25 lines, with the rest in
    // their order.
    repeatedAfter.erase(repeatedAfter.begin() + 24);
    repeatedAfter.insert(repeatedAfter.begin(), "entry24 ^/24");

    struct Case {
        const char* name;
        Lines before;
        AnsiString entry;
        Lines after;
    } cases[] = {
        { "first entry", {}, "new ^/1", { "new ^/1" } },
        { "newest first", { "old ^/2" }, "new ^/1", { "new ^/1", "old ^/2" } },
        { "24 grow to 25", numbered(24), "x ^/9",
            [] {
                Lines l = numbered(24);
                l.insert(l.begin(), "x ^/9");
                return l;
            }() },
        { "25 drop the oldest", full, "new ^/1", fullAfter },
        { "a longer file is not shortened", longer, "new ^/1", longerAfter },
        { "an equal line moves to the top, the list does not grow", repeated, "entry24 ^/24", repeatedAfter },
        { "equal means byte for byte", { "a>b ^/1" }, "a>b ^/1 ", { "a>b ^/1 ", "a>b ^/1" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = c.before;
        CategoryHistory::Add(lines, c.entry);
        EXPECT_EQ(lines, c.after);
    }
}

TEST(CategoryHistory, ReadsAndWritesTheBytesAsTheyStand)
{
    QTemporaryDir dir;
    std::string path = dir.filePath("ctg_history.txt").toStdString();
    Lines lines;
    // A missing file gives Missing, while a path that names a folder gives Unreadable.
    EXPECT_EQ(CategoryHistory::Read(path, lines), CategoryHistory::ReadResult::Missing);
    EXPECT_EQ(
        CategoryHistory::Read(dir.path().toStdString(), lines), CategoryHistory::ReadResult::Unreadable);

    // A broken double-byte character, an empty line and a last line without
    // its line end.
    std::ofstream(path, std::ios::binary) << "a\x83>b ^/1\r\n\r\nlast ^/3";
    ASSERT_EQ(CategoryHistory::Read(path, lines), CategoryHistory::ReadResult::Ok);
    // CRLF is stripped, the empty line is kept, the lone 0x83 byte stays as is, and the
    // unterminated last line still counts.
    EXPECT_EQ(lines, (Lines { "a\x83>b ^/1", "", "last ^/3" }));

    std::string error;
    ASSERT_TRUE(CategoryHistory::Write(path, lines, error)) << error;
    // Write ends every line with CRLF, the last one included, so the output is the input plus one
    // final CRLF.
    EXPECT_EQ(readAll(path), "a\x83>b ^/1\r\n\r\nlast ^/3\r\n");
}

TEST(CategoryHistory, AFailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    std::string path = dir.filePath("ctg_history.txt").toStdString();
    std::string error;
    ASSERT_TRUE(CategoryHistory::Write(path, numbered(25), error));
    const std::string before = readAll(path);

    {
        FileSizeLimit limit(64); // a full disk: the new file cannot be written
        // numbered(30) takes several hundred bytes, far past the 64-byte limit.
        EXPECT_FALSE(CategoryHistory::Write(path, numbered(30), error));
    }
    EXPECT_FALSE(error.empty());
    // The earlier content survives byte for byte.
    EXPECT_EQ(readAll(path), before);

    EXPECT_FALSE(CategoryHistory::Write(
        dir.filePath("no/such/folder/ctg_history.txt").toStdString(), numbered(1), error));
    // Only the first file remains after both failed writes, so neither of them left a partial or
    // temporary file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "ctg_history.txt" });
}
