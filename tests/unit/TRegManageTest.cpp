/*
 * Tests storing and restoring window places through TRegistry, RestoreWindowPos, SaveWindowPos and
 * TRegManage. The fixture points XDG_CONFIG_HOME at a temporary folder so each test starts with a
 * fresh store. It also sets a 1280 by 984 work area and adds two windows, the bar and a browser.
 * Values are written straight with store() or through SaveWindowPos, then judged by the logged
 * place lines, each giving a handle and a left,top,right,bottom rectangle. Messages meant for the
 * user are collected by RecordingMessageSink.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/TRegManage.h"
#include "automation/IECtrl.h"
#include "platform/vcl/TRegistry.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

// The bar's own size, passed to RestoreWindowPos on each restore.
constexpr int kBarWidth = 930;
constexpr int kBarHeight = 135;
// A bar placed at the bottom of this area gets top 984 - 135 = 849.
constexpr long kAreaWidth = 1280;
constexpr long kAreaHeight = 984;

// An unset field is not written at all, which is how tests model a missing entry.
struct Stored {
    std::optional<int> top, left, height, width;
};

class TRegManageTest : public ::testing::Test {
protected:
    TRegManageTest()
    {
        // Keeps the old value for the destructor to put back; the store is then created under the
        // temporary folder.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        m_windows.setWorkArea(RECT { 0, 0, kAreaWidth, kAreaHeight });
        // The bar starts at 100,100 and the browser at 50,60 to 850,660.
        m_bar = m_windows.addWindow(
            QStringLiteral("Kiotu1.0"), RECT { 100, 100, 100 + kBarWidth, 100 + kBarHeight });
        m_browser = m_windows.addWindow(QStringLiteral("Chromium"), RECT { 50, 60, 850, 660 });
    }
    ~TRegManageTest() override { qputenv("XDG_CONFIG_HOME", m_oldConfig); }

    // Opens the key with create set, so even a Stored with no field set leaves an empty key.
    static void store(const AnsiString& name, const Stored& s)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Kiotu\\WindowPos\\" + name, true));
        if (s.top)
            reg.WriteInteger("Top", *s.top);
        if (s.left)
            reg.WriteInteger("Left", *s.left);
        if (s.height)
            reg.WriteInteger("Height", *s.height);
        if (s.width)
            reg.WriteInteger("Width", *s.width);
    }

    void restore(HWND window, const AnsiString& name)
    {
        // Clearing first leaves only this call's placements in the log.
        m_windows.clearLog();
        RestoreWindowPos(m_ie, window, name, kBarWidth, kBarHeight);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    FakeWindowSystem m_windows;
    RecordingMessageSink m_messages;
    IECtrl m_ie;
    HWND m_bar = 0;
    HWND m_browser = 0;
};

TEST_F(TRegManageTest, FirstRunCreatesTheKeysAndPutsTheBarAtTheBottom)
{
    restore(m_bar, "Kiotu");
    // With nothing stored the bar goes to left 0 at the bottom, rows 849 to 984, keeping its 930
    // by 135 size.
    EXPECT_EQ(m_windows.log(), QStringList { QStringLiteral("place 0x101 0,849,930,984") });

    restore(m_browser, "Internet Explorer");
    restore(m_browser, "Excel");
    EXPECT_TRUE(m_windows.log().isEmpty()); // nothing stored: not moved

    // The keys for all three names now exist but hold no Top value.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Kiotu\\WindowPos", false));
    for (const char* name : { "Kiotu", "Internet Explorer", "Excel" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(reg.OpenKey(std::string("\\Software\\Kiotu\\WindowPos\\") + name, false));
        EXPECT_FALSE(reg.ValueExists("Top"));
    }
    EXPECT_TRUE(m_messages.messages.empty());
    // The store has a place of its own: the data folder is the user's to make.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("Kiotu")));
}

TEST_F(TRegManageTest, PositionsStoredInTheDataFolderBeforeAreStillRead)
{
    // A registry.ini under the data folder stands for a store written earlier; it must still be
    // read.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("Kiotu")));
    QFile file(m_dir.filePath("Kiotu/registry.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[HKEY_CURRENT_USER\\Software\\Kiotu\\WindowPos\\Kiotu]\r\n\"Top\"=dword:00000064\r\n");
    file.close();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Kiotu\\WindowPos\\Kiotu", false));
    EXPECT_EQ(reg.ReadInteger("Top"), 100);
    reg.WriteInteger("Left", 5);
    // Writes go to the default store path, not back into the older file.
    EXPECT_EQ(reg.StorePath(), TRegistry::DefaultStorePath());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(reg.StorePath())));
    // A fresh TRegistry sees both the old Top and the new Left.
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("Software\\Kiotu\\WindowPos\\Kiotu", false));
    EXPECT_EQ(again.ReadInteger("Top"), 100);
    EXPECT_EQ(again.ReadInteger("Left"), 5);
}

TEST_F(TRegManageTest, SavedPlaceComesBack)
{
    SaveWindowPos(m_ie, m_browser, "Internet Explorer");
    // Changing the normal rectangle after saving shows the restore uses the stored place, not the
    // window's current one.
    m_windows.window(m_browser).normal = RECT { 0, 0, 300, 200 };
    restore(m_browser, "Internet Explorer");
    EXPECT_EQ(m_windows.log(), QStringList { QStringLiteral("place 0x102 50,60,850,660") });

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Kiotu\\WindowPos\\Internet Explorer", false));
    // 50,60,850,660 gives left 50, top 60, width 800 and height 600.
    EXPECT_EQ(reg.ReadInteger("Top"), 60);
    EXPECT_EQ(reg.ReadInteger("Left"), 50);
    EXPECT_EQ(reg.ReadInteger("Height"), 600);
    EXPECT_EQ(reg.ReadInteger("Width"), 800);
}

// The normal rectangle is what is stored, also while the window is maximised.
TEST_F(TRegManageTest, MaximisedWindowIsStoredWithItsNormalRectangle)
{
    // Being maximised must not change what is stored: the restore still gives the normal
    // rectangle.
    m_windows.window(m_browser).maximized = true;
    SaveWindowPos(m_ie, m_browser, "Internet Explorer");
    restore(m_browser, "Internet Explorer");
    EXPECT_EQ(m_windows.log(), QStringList { QStringLiteral("place 0x102 50,60,850,660") });
}

TEST_F(TRegManageTest, StoredPlacesAreAdjustedToTheWorkArea)
{
    struct Case {
        const char* what;
        const char* name;
        Stored stored;
        const char* placed; // nullptr: not moved
    };
    // A top or left of -10 is kept; -11 sends the top to the bottom and the left to 0, as do a top
    // of 984 and a left of 1280. The bar always gets 930 by 135, so 20,10 becomes 950,145. The
    // browser below the area gets top 849 = 984 - 135 from the bar's height, so 849 + 600 = 1449.
    // A zero width or negative height moves nothing; with no size the browser stays put but the
    // bar goes to the bottom at left 0.
    const Case cases[] = {
        { "bar top -10 is used", "Kiotu", { -10, 5, 135, 930 }, "place 0x101 5,-10,935,125" },
        { "bar top -11 goes to the bottom", "Kiotu", { -11, 5, 135, 930 }, "place 0x101 5,849,935,984" },
        { "bar top at the area's height", "Kiotu", { 984, 5, 135, 930 }, "place 0x101 5,849,935,984" },
        { "left -10 is used", "Kiotu", { 10, -10, 135, 930 }, "place 0x101 -10,10,920,145" },
        { "left -11 becomes 0", "Kiotu", { 10, -11, 135, 930 }, "place 0x101 0,10,930,145" },
        { "left on a second screen becomes 0", "Kiotu", { 10, 1280, 135, 930 }, "place 0x101 0,10,930,145" },
        { "the bar keeps its own size", "Kiotu", { 10, 20, 500, 2000 }, "place 0x101 20,10,950,145" },
        { "browser below the area: the bar's height counts", "Internet Explorer", { 2000, 20, 600, 800 },
            "place 0x102 20,849,820,1449" },
        { "browser gets its stored size", "Internet Explorer", { 30, 40, 500, 700 },
            "place 0x102 40,30,740,530" },
        { "zero width moves nothing", "Internet Explorer", { -50, -50, 500, 0 }, nullptr },
        { "negative height moves nothing", "Kiotu", { 10, 20, -1, 930 }, nullptr },
        { "only top and left: nothing stored", "Internet Explorer", { 30, 40, {}, {} }, nullptr },
        { "only top and left of the bar: bottom", "Kiotu", { 30, 40, {}, {} }, "place 0x101 0,849,930,984" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TRegistry reg;
            // Deleting first keeps values from an earlier case out of this one.
            reg.DeleteKey("Software\\Kiotu\\WindowPos\\" + std::string(c.name));
        }
        store(c.name, c.stored);
        // The name Kiotu selects the bar window; the other names are restored onto the browser
        // window.
        HWND window = std::string(c.name) == "Kiotu" ? m_bar : m_browser;
        restore(window, c.name);
        EXPECT_EQ(m_windows.log(), c.placed ? QStringList { QString::fromLatin1(c.placed) } : QStringList {});
    }
}

TEST_F(TRegManageTest, ValueOfAnotherTypeCountsAsNothingStored)
{
    store("Internet Explorer", { 30, 40, 500, 700 });
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Kiotu\\WindowPos\\Internet Explorer", false));
        // Replacing Height with a string makes the entry count as missing, so the browser is not
        // moved.
        reg.WriteString("Height", "500");
    }
    restore(m_browser, "Internet Explorer");
    EXPECT_TRUE(m_windows.log().isEmpty());
}

TEST_F(TRegManageTest, DamagedStoreNeverStopsTheBar)
{
    // A store with an unreadable dword value must stop neither restore nor save.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("Kiotu-registry")));
    QFile file(m_dir.filePath("Kiotu-registry/registry.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[HKEY_CURRENT_USER\\Software\\Kiotu\\WindowPos\\Kiotu]\n\"Top\"=dword:zz\n");
    file.close();

    restore(m_bar, "Kiotu");
    // The damaged value is ignored, so the bar goes to the default bottom place.
    EXPECT_EQ(m_windows.log(), QStringList { QStringLiteral("place 0x101 0,849,930,984") });
    SaveWindowPos(m_ie, m_bar, "Kiotu");
    TRegistry reg;
    // After the save the store loads without error, and the new Top is the bottom place 849.
    EXPECT_EQ(reg.LoadError(), "");
    ASSERT_TRUE(reg.OpenKey("Software\\Kiotu\\WindowPos\\Kiotu", false));
    EXPECT_EQ(reg.ReadInteger("Top"), 849);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(TRegManageTest, EmptyNamesAreReportedAndNothingIsWritten)
{
    {
        // A default TRegManage has no own name, the current-user root and all four position values
        // zero.
        TRegManage reg;
        EXPECT_EQ(reg.OwnName, "");
        EXPECT_EQ(reg.RootKey, HKEY_CURRENT_USER);
        EXPECT_EQ(reg.Top + reg.Left + reg.Height + reg.Width, 0);
        reg.WindowName = "Excel";
        // Open returns -1 when either name is empty, reporting the first message for the own name
        // and the second for the window name.
        EXPECT_EQ(reg.Open(), -1);
        reg.OwnName = "Kiotu";
        reg.WindowName = "";
        EXPECT_EQ(reg.Open(), -1);
        reg.Top = 5;
        // WritePos with no window name reports that same message again and writes nothing.
        reg.WritePos();
    }
    // Three messages arrive in order; only the first is checked to be plain.
    ASSERT_EQ(m_messages.messages.size(), 3u);
    EXPECT_EQ(m_messages.messages[0].text, QStringLiteral("このAPLの名前がセットされていません"));
    EXPECT_EQ(m_messages.messages[1].text, QStringLiteral("制御対象APLの名前がセットされていません"));
    EXPECT_EQ(m_messages.messages[2].text, QStringLiteral("制御対象APLの名前がセットされていません"));
    EXPECT_TRUE(m_messages.messages[0].plain);
    // Nothing was written, so not even the top-level key exists.
    EXPECT_FALSE(TRegistry().KeyExists("Software"));
}

} // namespace
