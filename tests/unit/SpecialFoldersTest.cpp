#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/win/SpecialFolders.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    // Reads the old state before changing anything. A null value unsets the variable, and any
    // other value, even an empty one, sets it.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // m_had tells an unset variable from one set to empty, since qgetenv returns an empty array
    // for both.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class SpecialFoldersTest : public ::testing::Test {
protected:
    // This path has no trailing slash, while HOME is given one, so every expectation also checks
    // that the slash is dropped.
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }

    void writeUserDirs(const QByteArray& text)
    {
        QDir().mkpath(home() + QStringLiteral("/.config"));
        QFile file(home() + QStringLiteral("/.config/user-dirs.dirs"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static QString folder(int csidl)
    {
        AnsiString path;
        if (!SHGetSpecialFolderPath(csidl, path))
            return QStringLiteral("<none>");
        return QFile::decodeName(QByteArray::fromStdString(path));
    }

    // Declared first so its path exists when m_home is built. Members are destroyed in reverse
    // order, so both variables are restored before the folder is removed.
    QTemporaryDir m_dir;
    ScopedEnv m_home { "HOME", (m_dir.path() + QStringLiteral("/home/")).toUtf8() };
    ScopedEnv m_config { "XDG_CONFIG_HOME", QByteArray() };
};

TEST_F(SpecialFoldersTest, ApplicationDataIsTheConfigFolder)
{
    EXPECT_EQ(folder(CSIDL_APPDATA), home() + QStringLiteral("/.config"));
    {
        // The inner scope restores the unset state before the relative case below.
        ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere/config/");
        EXPECT_EQ(folder(CSIDL_APPDATA), QStringLiteral("/elsewhere/config"));
    }
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
    EXPECT_EQ(folder(CSIDL_APPDATA), home() + QStringLiteral("/.config"));
}

TEST_F(SpecialFoldersTest, DocumentsFollowTheUserDirsFile)
{
    struct Case {
        const char* what;
        QByteArray userDirs; // null: no file
        QString expected;
    };
    const Case cases[] = {
        { "no file", QByteArray(), home() + QStringLiteral("/Documents") },
        { "relative to home", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n",
            home() + QStringLiteral("/ドキュメント") },
        { "absolute, the last entry wins", "XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/data/docs/\"\n",
            QStringLiteral("/data/docs") },
        { "no entry", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home() + QStringLiteral("/Documents") },
        { "an unusable form", "XDG_DOCUMENTS_DIR=\"docs\"\n", home() + QStringLiteral("/Documents") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first makes each case see only its own file; removing a missing file
        // just returns false.
        QFile::remove(home() + QStringLiteral("/.config/user-dirs.dirs"));
        if (!c.userDirs.isNull())
            writeUserDirs(c.userDirs);
        EXPECT_EQ(folder(CSIDL_PERSONAL), c.expected);
    }
}

TEST_F(SpecialFoldersTest, UnknownFolderOrNoHomeGivesFalse)
{
    EXPECT_EQ(folder(0x24), QStringLiteral("<none>"));
    ScopedEnv noHome("HOME", QByteArray());
    EXPECT_EQ(folder(CSIDL_PERSONAL), QStringLiteral("<none>"));
}

} // namespace
