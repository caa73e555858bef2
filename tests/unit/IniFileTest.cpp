/*
 * Checks the CP932 INI reader and writer on files in a per-test temporary folder. Reads follow
 * profile rules: names ignore case, the first duplicate key or section wins, and values are
 * trimmed and unquoted. The second byte of a double-byte character is neither case-folded nor
 * taken as ']'. Writes are compared byte for byte: only the affected line changes, line endings
 * are kept, and file mode, symbolic links and read-only files are respected. Special files read as
 * empty, and a change on disk shows up in the next read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/vcl/Cp932.h"
#include "platform/vcl/IniFile.h"
#include "tests/support/FileBytes.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
};

// "‐" (0x81 0x5D) ends in ']', "表" (0x95 0x5C) in '\'.
const std::string kFixture = Cp932::fromUtf8("; settings\r\n"
                                             "[System]\r\n"
                                             "INIT_START=1\r\n"
                                             "init_start=2\r\n"
                                             ";YAHOO_ID=commented\r\n"
                                             "  Spaced  =  padded value  \r\n"
                                             "Quoted=\"in quotes\"\r\n"
                                             "Title=表示～①\r\n"
                                             "Count=42\r\n"
                                             "Hex=0x1F\r\n"
                                             "Bad=12abc\r\n"
                                             "Empty=\r\n"
                                             "ア=katakana a\r\n"
                                             "\r\n"
                                             "[A‐B]\r\n"
                                             "Key=dbcs section\r\n"
                                             "[system]\r\n"
                                             "INIT_START=duplicate section\r\n");

TEST_F(IniFileTest, ReadsWithProfileSemantics)
{
    writeAll(path("a.ini"), kFixture);
    TIniFile ini(path("a.ini"));
    struct Read {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Worked reads: INIT_START and init_start both exist, and the first, 1, wins under any
    // spelling, so the later [system] duplicate is never consulted. A commented key gives the
    // default with or without its ';'. Padding around '=' is trimmed, quotes are stripped, and an
    // empty value reads as "" rather than the default. ヂ must miss even though its second byte is
    // an ASCII letter.
    const Read reads[] = {
        { "System", "INIT_START", "1" }, // the first of duplicates wins
        { "SYSTEM", "Init_Start", "1" }, // names ignore case
        { "System", "YAHOO_ID", "default" }, // comment line
        { "System", ";YAHOO_ID", "default" }, { "System", "Spaced", "padded value" },
        { "System", "Quoted", "in quotes" }, { "System", "Missing", "default" },
        { "Missing", "INIT_START", "default" }, { "System", "Empty", "" }, { "A‐B", "Key", "dbcs section" },
        { "System", "ア", "katakana a" },
        { "System", "ヂ", "default" }, // 0x83 0x61: its second byte is no letter 'a'
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(std::string(r.section) + "/" + r.key);
        EXPECT_EQ(
            Cp932::toUtf8(ini.ReadString(Cp932::fromUtf8(r.section), Cp932::fromUtf8(r.key), "default")),
            r.expected);
    }
    // ReadUnicode converts the value to Unicode, while ReadString returns the same value as raw
    // CP932 bytes.
    EXPECT_EQ(ini.ReadUnicode("System", "Title", QString()), QStringLiteral("表示～①"));
    EXPECT_EQ(ini.ReadString("System", "Title", ""), Cp932::fromUtf8("表示～①"));

    // Decimal and 0x hexadecimal are accepted, so 0x1F gives 31; trailing letters, as in 12abc, or
    // an empty value give the default.
    EXPECT_EQ(ini.ReadInteger("System", "Count", -1), 42);
    EXPECT_EQ(ini.ReadInteger("System", "Hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("System", "Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("System", "Empty", -1), -1);

    // An empty value still exists under any case; a commented key does not.
    EXPECT_TRUE(ini.ValueExists("system", "empty"));
    EXPECT_FALSE(ini.ValueExists("System", "YAHOO_ID"));
    // Matching survives a double-byte character whose second byte is ']'.
    EXPECT_TRUE(ini.SectionExists(Cp932::fromUtf8("a‐B")));
    // Keys of the first [System] only, in file order, with both duplicate spellings included.
    EXPECT_EQ(ini.ReadSection("System"),
        (std::vector<AnsiString> { "INIT_START", "init_start", "Spaced", "Quoted", "Title", "Count", "Hex",
            "Bad", "Empty", Cp932::fromUtf8("ア") }));
}

TEST_F(IniFileTest, MissingFileReadsAsDefaults)
{
    TIniFile ini(path("none.ini"));
    EXPECT_FALSE(ini.FileExists());
    EXPECT_EQ(ini.ReadString("System", "INIT_START", "0"), "0");
    EXPECT_EQ(ini.ReadInteger("System", "Count", 7), 7);
    EXPECT_FALSE(ini.SectionExists("System"));
    EXPECT_TRUE(ini.ReadSectionValues("System").empty());
}

// Worked case: under section "s" and key "a", the line "A = 1 " becomes "a=9", taking the caller's
// spelling with no padding. New keys go after the section's last key, ahead of the blank line; a
// new section follows a blank line; a new file is written with CRLF.
TEST_F(IniFileTest, WritesChangeOnlyTheirLine)
{
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        std::string value;
        std::string after;
    };
    const Case cases[] = {
        { "replace keeps CRLF and the other lines", "; c\r\n[S]\r\nA = 1 \r\nb=2\r\n", "s", "a", "9",
            "; c\r\n[S]\r\na=9\r\nb=2\r\n" },
        { "replace keeps LF", "[S]\nA=1\nB=2\n", "S", "B", "3", "[S]\nA=1\nB=3\n" },
        { "no final line end stays so", "[S]\nA=1", "S", "A", "2", "[S]\nA=2" },
        { "a new key follows the section's last key", "[S]\r\nA=1\r\n\r\n[T]\r\nX=1\r\n", "S", "B", "2",
            "[S]\r\nA=1\r\nB=2\r\n\r\n[T]\r\nX=1\r\n" },
        { "a new section is appended", "[S]\r\nA=1\r\n", "New", "K", "v",
            "[S]\r\nA=1\r\n\r\n[New]\r\nK=v\r\n" },
        { "only the first duplicate changes", "[S]\r\nA=1\r\nA=2\r\n", "S", "A", "3",
            "[S]\r\nA=3\r\nA=2\r\n" },
        { "CP932 value", "[S]\r\nT=x\r\n", "S", "T", Cp932::fromUtf8("表示～"),
            "[S]\r\nT=" + Cp932::fromUtf8("表示～") + "\r\n" },
        { "new file", "", "S", "A", "1", "[S]\r\nA=1\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("w.ini");
        // Each case starts from no file, which the "new file" case needs.
        std::remove(file.c_str());
        if (!c.before.empty())
            writeAll(file, c.before);
        TIniFile(file).WriteString(c.section, c.key, c.value);
        EXPECT_EQ(readAll(file), c.after);
    }
}

TEST_F(IniFileTest, DeleteKeyAndEraseSectionLeaveTheRest)
{
    std::string file = path("d.ini");
    // B=2 sits after a comment line and [T] between two sections, so both deletions have
    // neighbours to keep.
    writeAll(file, "[S]\r\nA=1\r\n;note\r\nB=2\r\n[T]\r\nX=1\r\n[U]\r\nY=1\r\n");
    TIniFile ini(file);
    ini.DeleteKey("s", "b");
    ini.EraseSection("t");
    EXPECT_EQ(readAll(file), "[S]\r\nA=1\r\n;note\r\n[U]\r\nY=1\r\n");
}

// A write keeps the target's permission bits, writes through a symbolic link without replacing it,
// and leaves no temporary file behind. A read-only target makes it throw std::runtime_error and
// leaves the old bytes readable.
TEST_F(IniFileTest, WritesKeepTheFilesModeAndLinkAndSpareReadOnlyFiles)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool throughLink;
        bool written;
    };
    const Case cases[] = {
        { "private", 0600, false, true },
        { "shared", 0664, false, true },
        { "linked", 0640, true, true },
        { "read-only", 0444, false, false },
        { "read-only through a link", 0444, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        std::string target = dir.filePath("target.ini").toStdString();
        writeAll(target, "[S]\r\nA=1\r\n");
        // Set after writing, so even the read-only cases get their content first.
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        std::string file = target;
        if (c.throughLink) {
            file = dir.filePath("System.ini").toStdString();
            ASSERT_EQ(symlink("target.ini", file.c_str()), 0);
        }
        TIniFile ini(file);
        if (c.written) {
            ini.WriteString("S", "A", "2");
        } else {
            EXPECT_THROW(ini.WriteString("S", "A", "2"), std::runtime_error);
        }
        EXPECT_EQ(readAll(target), c.written ? "[S]\r\nA=2\r\n" : "[S]\r\nA=1\r\n");
        EXPECT_EQ(ini.ReadString("S", "A", ""), c.written ? "2" : "1");
        struct stat info { };
        ASSERT_EQ(lstat(file.c_str(), &info), 0);
        EXPECT_EQ(S_ISLNK(info.st_mode), c.throughLink);
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        // Compares only the permission, set-id and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
            c.throughLink ? 2 : 1)
            << "no temporary file is left";
    }
}

// A FIFO and a folder exist but are not readable: their sections are absent, reads give defaults
// and writes throw.
TEST_F(IniFileTest, AnythingButARegularFileReadsAsEmptyAtOnce)
{
    std::string fifo = path("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = path("folder.ini");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    for (const std::string& file : { fifo, folder }) {
        SCOPED_TRACE(file);
        TIniFile ini(file); // a FIFO with no writer would block an ordinary open
        EXPECT_TRUE(ini.FileExists());
        EXPECT_FALSE(ini.Readable());
        EXPECT_FALSE(ini.SectionExists("SYSTEM"));
        EXPECT_EQ(ini.ReadString("SYSTEM", "A", "default"), "default");
        EXPECT_THROW(ini.WriteString("SYSTEM", "A", "1"), std::runtime_error);
    }
    writeAll(path("plain.ini"), "[S]\r\n");
    // A regular file is Readable, so the results above come from the file type.
    EXPECT_TRUE(TIniFile(path("plain.ini")).Readable());
}

// Reads see a rewrite made in the same second by another writer, and a key added through another
// TIniFile on the same path.
TEST_F(IniFileTest, AChangeOnDiskIsSeenByTheNextRead)
{
    std::string file = path("s.ini");
    writeAll(file, "[S]\r\nA=1\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
    writeAll(file, "[S]\r\nA=22\r\n"); // another writer, same second
    EXPECT_EQ(ini.ReadString("S", "A", ""), "22");
    TIniFile(file).WriteString("S", "B", "3");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "3");
}

} // namespace
