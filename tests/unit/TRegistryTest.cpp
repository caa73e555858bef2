/*
 * Checks that TRegistry keeps a key and value tree in a text file under a temporary folder. Most
 * tests write through one TRegistry inside a block, let it go out of scope, then open a second one
 * on the same path. Each expectation therefore proves what reached the file, not what stayed in
 * memory. Cases cover key paths and case, CP932 double-byte names, 32-bit integers, escaping,
 * damaged or unreadable files set aside as ".broken", and writes that cannot reach the disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/vcl/Cp932.h"
#include "platform/vcl/TRegistry.h"
#include "tests/support/FileBytes.h"

namespace {

class TRegistryTest : public ::testing::Test {
protected:
    // The Kiotu folder is not made here: the early tests expect the registry to create it on its
    // first write, and the damaged-file test makes it itself so it can place bytes there first.
    std::string store() const { return m_dir.filePath("Kiotu/registry.ini").toStdString(); }

    QTemporaryDir m_dir;
};

TEST_F(TRegistryTest, KeysAreCreatedWithTheKeysAboveThemAndKept)
{
    {
        TRegistry reg(store());
        // With nothing stored yet, opening without the create flag fails and must create nothing.
        EXPECT_FALSE(reg.OpenKey("Software\\Kiotu", false));
        ASSERT_TRUE(reg.OpenKey("Software", true));
        ASSERT_TRUE(reg.OpenKey("Kiotu\\WindowPos", true)); // below the current key
        EXPECT_EQ(reg.CurrentPath(), "Software\\Kiotu\\WindowPos");
        EXPECT_TRUE(reg.CreateKey("Excel"));
        EXPECT_TRUE(reg.KeyExists("excel"));
        EXPECT_FALSE(reg.KeyExists("Internet Explorer"));
        // 表 is 0x95 0x5C: its second byte is no key separator.
        EXPECT_TRUE(reg.CreateKey(Cp932::fromUtf8("表示")));
    }
    TRegistry again(store());
    // A leading backslash starts from the root, and each part of the path matches in any case.
    EXPECT_TRUE(again.KeyExists("\\SOFTWARE\\kiotu"));
    EXPECT_TRUE(again.OpenKey("Software\\Kiotu\\WindowPos\\Excel", false));
    EXPECT_TRUE(again.KeyExists(Cp932::fromUtf8("\\Software\\Kiotu\\WindowPos\\表示")));
    // A lone lead byte is not a whole character, so it must not match the key whose name begins
    // with that byte.
    EXPECT_FALSE(again.KeyExists("\\Software\\Kiotu\\WindowPos\\\x95"));
    again.SetRootKey(HKEY_LOCAL_MACHINE);
    // The keys were made under the default root, so the same path under the other root is absent.
    EXPECT_FALSE(again.KeyExists("Software"));
}

TEST_F(TRegistryTest, IntegersKeepTheir32BitsAndOtherTypesReadAsMissing)
{
    {
        TRegistry reg(store());
        ASSERT_TRUE(reg.OpenKey("Software\\Kiotu\\WindowPos\\Kiotu", true));
        reg.WriteInteger("Top", -10);
        reg.WriteInteger("Left", 2147483647);
        reg.WriteInteger("Height", -2147483647 - 1);
        reg.WriteString("Width", "135");
        reg.WriteInteger("top", 852); // the same value: names ignore case
    }
    TRegistry reg(store());
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kiotu\\WindowPos\\Kiotu", false));
    EXPECT_EQ(reg.ReadInteger("TOP"), 852);
    EXPECT_EQ(reg.ReadInteger("Left"), 2147483647);
    EXPECT_EQ(reg.ReadInteger("Height"), -2147483647 - 1);
    EXPECT_TRUE(reg.ValueExists("Width"));
    EXPECT_EQ(reg.GetDataType("Width"), TRegDataType::rdString);
    EXPECT_THROW(reg.ReadInteger("Width"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_EQ(reg.ReadString("Width"), "135");
    // 852 is 0x354, so the file holds eight hex digits, 00000354, under the spelling "Top" from
    // the first write even though "top" wrote last.
    EXPECT_NE(readAll(store()).find("\"Top\"=dword:00000354"), std::string::npos);
}

TEST_F(TRegistryTest, NamesWithQuotesAndBackslashesSurviveTheFile)
{
    {
        TRegistry reg(store());
        ASSERT_TRUE(reg.OpenKey("Software\\Kiotu", true));
        // Name and value both hold quotes and backslashes, which the file must escape and then
        // read back unchanged.
        reg.WriteString("say \"hi\"", "C:\\path \"x\"");
    }
    TRegistry reg(store());
    ASSERT_TRUE(reg.OpenKey("Software\\Kiotu", false));
    EXPECT_EQ(reg.ReadString("say \"hi\""), "C:\\path \"x\"");
    EXPECT_EQ(reg.LoadError(), "");
}

// A damaged or unreadable file reads as empty with a reason, and the first
// change keeps the old file aside instead of overwriting it.
TEST_F(TRegistryTest, DamagedFileReadsAsEmptyAndIsKeptAside)
{
    // Each entry breaks the file's form in a different way; the last one holds a NUL byte, so its
    // length of 12 is given explicitly.
    const std::string damaged[] = {
        "[HKEY_CURRENT_USER\\Software\\Kiotu]\r\n\"Top\"=dword:12\r\n", // short number
        "[HKEY_CURRENT_USER\\Software\\Kiotu]\r\n\"Top=dword:00000001\r\n", // open quote
        "\"Top\"=dword:00000001\r\n", // value before any key
        "[HKEY_CURRENT_USER\\Software\\Kiotu]\r\n\"Top\"=\"x\" tail\r\n",
        std::string("\0\xff\xfe garbage", 12),
    };
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("Kiotu")));
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes);
        writeAll(store(), bytes);
        // Drops the previous entry's copy so the comparison below sees only this entry's bytes.
        std::remove((store() + ".broken").c_str());
        TRegistry reg(store());
        EXPECT_NE(reg.LoadError().find("damaged"), std::string::npos);
        EXPECT_FALSE(reg.KeyExists("Software\\Kiotu"));
        // The first change moves the damaged file aside byte for byte and writes a new store that
        // loads without error.
        ASSERT_TRUE(reg.OpenKey("Software\\Kiotu", true));
        reg.WriteInteger("Top", 1);
        EXPECT_EQ(readAll(store() + ".broken"), bytes);
        EXPECT_EQ(TRegistry(store()).LoadError(), "");
    }
}

TEST_F(TRegistryTest, UnreadableStoreReadsAsEmptyWithTheReason)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(store()))); // a folder where the file belongs
    TRegistry reg(store());
    EXPECT_NE(reg.LoadError().find("cannot read"), std::string::npos);
    EXPECT_FALSE(reg.KeyExists("Software"));
    ASSERT_TRUE(reg.OpenKey("Software", true));
    // The directory itself is what gets moved aside, which frees the path for the new store file.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(store() + ".broken")).isDir());
    EXPECT_TRUE(TRegistry(store()).KeyExists("Software"));
}

TEST_F(TRegistryTest, FailedWriteRaisesAndChangesNothing)
{
    {
        TRegistry reg(store());
        ASSERT_TRUE(reg.OpenKey("Software", true));
        reg.WriteInteger("Kept", 1);
    }
    TRegistry reg(store());
    ASSERT_TRUE(reg.OpenKey("Software", false));
    // The store's folder turns into a file: nothing can be written there.
    const QString folder = m_dir.filePath("Kiotu");
    // With the folder renamed and a plain file put in its place, the store's parent path is a
    // file, so every save fails.
    ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // A failing write throws, while the key and delete calls report false; either way the tree in
    // memory keeps its earlier state, as the checks below show.
    EXPECT_THROW(reg.WriteInteger("Top", 1), ERegistryException);
    EXPECT_FALSE(reg.ValueExists("Top"));
    EXPECT_FALSE(reg.CreateKey("New"));
    EXPECT_FALSE(reg.KeyExists("New"));
    EXPECT_FALSE(reg.DeleteValue("Kept"));
    EXPECT_FALSE(reg.DeleteKey("\\Software"));
    EXPECT_TRUE(reg.KeyExists("\\Software"));
    EXPECT_EQ(reg.ReadInteger("Kept"), 1);
}

} // namespace
