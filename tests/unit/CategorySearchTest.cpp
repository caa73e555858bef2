#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <QTemporaryDir>

#include "app/CategorySearch.h"
#include "platform/vcl/Cp932.h"

namespace {

AnsiString sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

} // namespace

// A match may begin only at the first byte of a character. The trail bytes
// 0x5C, 0x5B and 0x5D of "ソ", "ー" and "‐" look like "\", "[" and "]".
TEST(CategorySearch, FindsOnlyOnCharacterBoundaries)
{
    const auto npos = AnsiString::npos;
    struct Case {
        AnsiString text;
        AnsiString keyword;
        std::size_t at;
    } cases[] = {
        { "abc ^/123", "123", 6 },
        { "abc", "ABC", npos },
        { sjis("ソフト"), "\\", npos },
        { sjis("ソ\\"), "\\", 2 },
        { sjis("C:\\ソ"), "\\", 2 },
        { sjis("データー"), "[", npos },
        { sjis("‐]"), "]", 2 },
        { sjis("ア"), "A", npos }, // 0x83 0x41
        { sjis("アA"), "A", 2 },
        { sjis("アイ"), "\x41\x83", npos }, // trail of ア + lead of イ
        { sjis("表示"), sjis("示"), 2 },
        { sjis("表示"), sjis("表示"), 0 },
        { "\t" + sjis("タイ ^/5"), sjis("タイ"), 1 },
        { "abc", "", npos },
        { "ab", "abc", npos },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CategorySearch::FindInText(c.text, c.keyword), c.at)
            << Cp932::toUtf8(c.text) << " / " << Cp932::toUtf8(c.keyword);
}

// Lines are counted as the tree counts them, however long and whatever
// bytes they hold, and positions lead back to the same line.
TEST(CategorySearch, ReadsLinesByPosition)
{
    QTemporaryDir dir;
    std::string path = dir.filePath("category.txt").toStdString();
    std::string longLine(600, 'x');
    std::string withNul("a\0b", 3);
    std::ofstream(path, std::ios::binary) << "zero\r\n" << longLine << "\r\n" << withNul << "\r\nthree\nfour";

    CategorySearch file(path);
    ASSERT_TRUE(file.IsOpen());
    long third = file.SkipLines(2);
    AnsiString line;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, withNul);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "three");
    long fifth = file.Position();
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "four");
    EXPECT_FALSE(file.ReadLine(line));

    file.Seek(third);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, withNul);
    file.Seek(fifth);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "four");
    file.SkipLines(1);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, longLine);

    EXPECT_FALSE(CategorySearch(dir.filePath("none.txt").toStdString()).IsOpen());
}
