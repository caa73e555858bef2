#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TMain.h"
#include "platform/vcl/Cp932.h"
#include "platform/win/SpecialFolders.h"
#include "tests/support/FakeWindowSystem.h"

namespace {

// The bar with its special-folder lookup in reach.
class FolderMain : public TMain {
public:
    explicit FolderMain(const QString& folder)
        : TMain(nullptr, folder)
    {
        Timer1->stop();
    }
    using TMain::GetSpecialFolder;
};

// HOME and XDG_CONFIG_HOME pointed at a folder of the test, put back after.
class ScopedHome {
public:
    explicit ScopedHome(const QByteArray& home)
        : m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", home);
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~ScopedHome()
    {
        qputenv("HOME", m_home);
        if (m_config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_config);
    }

private:
    QByteArray m_home;
    QByteArray m_config;
};

} // namespace

// The documents folder comes as the program's CP932 text, or not at all
// when CP932 cannot spell it or it does not fit the buffer; the buffer is
// then left as it was, and the answer is true either way.
TEST(TMainSpecialFolder, DocumentsFolderAsCp932OrLeftUnchanged)
{
    FakeWindowSystem windows;
    QTemporaryDir dir;
    FolderMain main(dir.path());
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/.config"));
    ScopedHome useHome(QFile::encodeName(home));

    struct Case {
        const char* documents; // XDG_DOCUMENTS_DIR below $HOME, UTF-8
        bool found;
    } cases[] = {
        { "書類～①", true }, { "문서", false }, // Hangul: no CP932 spelling
        { nullptr, false }, // longer than the buffer
    };
    for (const Case& c : cases) {
        const std::string below = c.documents ? c.documents : std::string(300, 'd');
        QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dirs.write(QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/") + below.c_str() + "\"\n");
        dirs.close();

        char path[260];
        std::strcpy(path, "unchanged");
        EXPECT_TRUE(main.GetSpecialFolder(CSIDL_PERSONAL, path)) << below;
        const AnsiString expected = c.found
            ? Cp932::fromUnicode(home + QStringLiteral("/") + QString::fromStdString(below))
            : "unchanged";
        EXPECT_EQ(AnsiString(path), expected) << below;
    }
}
