#include <gtest/gtest.h>

#include "platform/vcl/Cp932.h"

namespace {

struct Mapping {
    const char* utf8;
    const char* cp932;
};

// Fullwidth tilde and hyphen-minus and the circled digits are where CP932
// and plain Shift-JIS part ways; the rest are ordinary double-byte
// characters, one with '\' as its second byte.
const Mapping kMappings[] = {
    { "～", "\x81\x60" },
    { "－", "\x81\x7C" },
    { "①", "\x87\x40" },
    { "表示", "\x95\x5C\x8E\xA6" },
    { "ｱ", "\xB1" },
    { "Kiotu 1.0", "Kiotu 1.0" },
};

TEST(Cp932, ConvertsBothWaysWithTheCodePagesOwnBytes)
{
    for (const auto& m : kMappings) {
        SCOPED_TRACE(m.utf8);
        EXPECT_EQ(Cp932::fromUtf8(m.utf8), m.cp932);
        EXPECT_EQ(Cp932::toUtf8(m.cp932), m.utf8);
        QString unicode = QString::fromUtf8(m.utf8);
        EXPECT_EQ(Cp932::toUnicode(Cp932::fromUnicode(unicode)), unicode);
    }
}

TEST(Cp932, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(Cp932::fromUnicode(QStringLiteral("café①")), "caf?\x87\x40");
    EXPECT_EQ(Cp932::fromUtf8("a\xF0\x9F\x98\x80"
                              "b"),
        "a?b");
}

TEST(Cp932, LeftBytesNeverSplitsADoubleByteCharacter)
{
    const AnsiString text = Cp932::fromUtf8("aア～b"); // a, 2 bytes, 2 bytes, b
    struct Cut {
        std::size_t maxBytes;
        const char* expected;
    };
    const Cut cuts[] = {
        { 0, "" },
        { 1, "a" },
        { 2, "a" }, // would end inside ア
        { 3, "a\x83\x41" },
        { 4, "a\x83\x41" },
        { 5, "a\x83\x41\x81\x60" },
        { 6,
            "a\x83\x41\x81\x60"
            "b" },
        { 100,
            "a\x83\x41\x81\x60"
            "b" },
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.maxBytes);
        EXPECT_EQ(Cp932::leftBytes(text, c.maxBytes), c.expected);
    }
    // Half-width katakana are single bytes, though above 0x80.
    EXPECT_EQ(Cp932::leftBytes(Cp932::fromUtf8("ｱｲｳ"), 2), "\xB1\xB2");
}

} // namespace

TEST(Cp932, LastSeparatorIsFoundOnWholeCharacters)
{
    struct Case {
        const char* path; // UTF-8 here
        std::size_t last; // in CP932 bytes
    };
    const Case cases[] = {
        { "C:\\表\\items.xls", 5 }, // 表 = 0x95 0x5C
        { "/home/ソ能/items.xls", 10 }, // ソ能 = 0x83 0x5C 0x94 0x5C
        { "表", std::string::npos },
        { "/表", 0 },
        { "a/b/", 3 },
        { "", std::string::npos },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Cp932::findLastOf(Cp932::fromUtf8(c.path), "/\\"), c.last);
    }
    EXPECT_EQ(Cp932::findLastOf("x:y", "/\\:"), 1u);
}
