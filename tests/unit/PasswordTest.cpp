/*
 * Exercises PasswordProtector against key files kept in a per-test temporary directory. The tests
 * cover the round trip through Protect and Unprotect, when and with what mode the key file
 * appears, pass-through of values not in protected form, empty results for values that cannot be
 * opened, and exceptions when no usable key can be had. Protectors are built from keyFile paths,
 * so separately made protectors on one path share the same key.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include <QTemporaryDir>

#include "platform/protect/PasswordProtector.h"
#include "platform/vcl/Cp932.h"

namespace {

class PasswordTest : public ::testing::Test {
protected:
    // Joins the temporary directory with a file name; the default name is the one most tests
    // share, and other names give a separate or an absent key.
    std::string keyFile(const char* name = "password.key") const
    {
        return m_dir.path().toStdString() + "/" + name;
    }

    // Removed with its contents when the fixture is destroyed, so every test starts with no key
    // files.
    QTemporaryDir m_dir;
};

TEST_F(PasswordTest, ProtectedPasswordOpensAgainAndIsNotInTheText)
{
    PasswordProtector protector(keyFile());
    // Holds '=', ';' and quotes, which mean something in an ini line, plus non-ASCII text passed
    // through Cp932::fromUtf8, so the round trip covers multi-byte input.
    const AnsiString password = Cp932::fromUtf8("pa=ss;\"word\" 秘密");
    const AnsiString stored = protector.Protect(password);

    EXPECT_TRUE(PasswordProtector::IsProtected(stored));
    EXPECT_EQ(stored.find("pa=ss"), std::string::npos);
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos); // one ini line
    EXPECT_EQ(protector.Unprotect(stored), password);

    // a fresh nonce every time, the same password behind both
    const AnsiString again = protector.Protect(password);
    // Two protections of one password must differ, yet a second protector on the same key file
    // still opens the newer one.
    EXPECT_NE(again, stored);
    EXPECT_EQ(PasswordProtector(keyFile()).Unprotect(again), password);
}

TEST_F(PasswordTest, KeyFileIsMadeOnFirstProtectOnlyForItsOwner)
{
    PasswordProtector protector(keyFile());
    EXPECT_EQ(protector.Unprotect("plain"), "plain");
    struct stat info { };
    EXPECT_NE(::stat(keyFile().c_str(), &info), 0); // reading makes no key

    protector.Protect("x");
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    // Masking with 0777 drops the file type bits from st_mode, leaving only the permission bits:
    // owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The last test shows that a key file of any other size is refused.
    EXPECT_EQ(info.st_size, 32);
}

TEST_F(PasswordTest, ValuesNotInProtectedFormAreUsedAsTheyAre)
{
    PasswordProtector protector(keyFile());
    // Makes the key first, so the loop checks pass-through with a key present and not only with no
    // key at all.
    protector.Protect("make the key");
    for (const AnsiString& plain :
        { AnsiString("0000"), AnsiString(), AnsiString("practice-pass"), Cp932::fromUtf8("全角パス") }) {
        EXPECT_FALSE(PasswordProtector::IsProtected(plain));
        EXPECT_EQ(protector.Unprotect(plain), plain);
    }
}

TEST_F(PasswordTest, ProtectedValueThatCannotBeOpenedGivesEmpty)
{
    const AnsiString stored = PasswordProtector(keyFile()).Protect("secret");
    AnsiString tampered = stored;
    // Swaps the character three from the end between 'A' and 'B', whichever it is not, so the text
    // always changes while staying base64.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';

    struct Case {
        const char* what;
        std::string key;
        AnsiString value;
    };
    // Gives other.key a real key of its own, so that case tests a wrong key rather than a missing
    // one.
    PasswordProtector(keyFile("other.key")).Protect("another key");
    const Case cases[] = {
        { "another user's key", keyFile("other.key"), stored },
        { "no key file", keyFile("missing.key"), stored },
        { "changed text", keyFile(), tampered },
        { "cut short", keyFile(), stored.substr(0, 20) },
        { "not base64", keyFile(), "secretbox1:***" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each failure must give an empty string, neither the stored text nor an exception.
        EXPECT_EQ(PasswordProtector(c.key).Unprotect(c.value), "");
    }
}

TEST_F(PasswordTest, KeyThatCannotBeMadeRaisesWithoutThePassword)
{
    PasswordProtector protector(m_dir.path().toStdString() + "/no/such/folder/password.key");
    try {
        protector.Protect("hunter2");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message of the exception must not contain the password text.
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos);
    }

    // a key file of the wrong size is no key
    std::ofstream(keyFile("short.key")) << "short";
    EXPECT_THROW(PasswordProtector(keyFile("short.key")).Protect("x"), std::runtime_error);
}

} // namespace
