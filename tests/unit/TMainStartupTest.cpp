/*
 * Runs the main bar's start-up end to end on temporary folders, calling Timer1Timer directly so
 * that it finishes before each check. Start-up reads FieldsDefine.ini and then System.ini from the
 * per-user data folder, checks the required SYSTEM keys, loads the FormInfo1 price presets into
 * the edits, shows the option dialog on a first run and plays here.avi from the program folder.
 * Each failure shows one message and then either closes the bar, whose close sequence writes the
 * presets back, or ends it outright without writing. Further tests cover the close write, the
 * picture dialog's start folder, the closing-hour caption table and how TApplication shows
 * exceptions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TApplication.h"
#include "app/TMain.h"
#include "libs/quenta/IniSetting.h"
#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/FileDialog.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/StringList.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/ScopedDataFolder.h"
#include "tests/support/ScopedIniSettingAnswerer.h"

namespace {

// Lines of a file, written as the CP932 bytes the program reads.
void writeLines(const QString& path, const std::vector<std::string>& lines)
{
    // Binary mode keeps the CRLF endings and CP932 bytes exactly as written, and trunc replaces
    // whatever an earlier case left in the file.
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << Cp932::fromUtf8(line) << "\r\n";
}

// A minimal field definition with one section of two TEXT items; SetUp writes it so that every
// test has it unless the test removes it.
const std::vector<std::string> FieldsDefine = {
    "[SYSTEM]",
    "SECTION_NUM=1",
    "SHOUHIN_TITLE=Title",
    "SHOUHIN_SETUMEI=Description",
    "KAISI_PRICE_SEC_POS=1",
    "KAISI_PRICE_ITEM_POS=1",
    "KIBOU_PRICE_SEC_POS=1",
    "KIBOU_PRICE_ITEM_POS=2",
    "BANK_NAME_NUM=1",
    "SONOTA_KESSAI_NUM=1",
    "BANK_DEFAULT_NUM=1",
    "KESSAI_DEFAULT_NUM=1",
    "[SECTION1]",
    "NUM=2",
    "NAME1=StartPrice",
    "TYPE1=TEXT",
    "VALUE1=1000",
    "NAME2=BidOrBuyPrice",
    "TYPE2=TEXT",
    "VALUE2=3000",
};

// Every required SYSTEM key with a value. INIT_START defaults to "1", which is not a first run;
// the first-run test passes "0".
std::vector<std::string> systemSection(const std::string& initStart = "1")
{
    return {
        "[SYSTEM]",
        "LOGIN_URL=https://login.kiotu.test/config/login",
        "SHUPPIN_URL=http://auctions.kiotu.test/jp/show/submit?category=",
        "RESHUPPIN_URL=http://page.auctions.kiotu.test/jp/show/resubmit?aID=",
        "SHUPPIN_END_URL=http://auctions.kiotu.test/jp/my/closed?hasWinner=",
        "RAKUSATUNASHI_PAGE=http://auctions.kiotu.test/jp/my/closed?hasWinner=0",
        "RESHUPPIN_STR=再出品する",
        "SHUPPINZUMI_MSG=このオークションは既に再出品されています",
        "SHUPPIN_CHUU_URL=http://auctions.kiotu.test/jp/my/selling?list=current",
        "PIC_UPLOAD_URL=http://auctions.kiotu.test/jp/show/image",
        "INIT_START=" + initStart,
        "EXCEL_DIR=/tmp/",
        "YAHOO_ID=practice_seller",
        "PASSWORD=secret",
    };
}

// Appends a FormInfo1 section holding the given preset lines.
std::vector<std::string> withPresets(std::vector<std::string> lines, const std::vector<std::string>& presets)
{
    lines.push_back("[FormInfo1]");
    lines.insert(lines.end(), presets.begin(), presets.end());
    return lines;
}

// A per-user data folder ($XDG_CONFIG_HOME/Kiotu) and an empty program
// folder (no pictures), both temporary; the window system is a fake.
class StartupFixture : public ::testing::Test {
protected:
    // The tables are built before any bar exists and freed in TearDown, as the program does.
    void SetUp() override
    {
        InitMainFormTables(); // as the program's start does
        writeLines(dataFile("FieldsDefine.ini"), FieldsDefine);
    }
    void TearDown() override
    {
        FreeMainFormTables();
        // Resets the current folder so that no test starts in a folder an earlier one left
        // current.
        QDir::setCurrent(QDir::tempPath());
    }

    QString dataFile(const char* name) const
    {
        // Data files live in the program's folder below the scoped config home.
        return m_data.configHome() + QStringLiteral("/Kiotu/") + QString::fromLatin1(name);
    }
    std::string systemIni() const { return QFile::encodeName(dataFile("System.ini")).toStdString(); }

    // The template lets a test start a subclass of the bar. Calling Timer1Timer runs start-up
    // synchronously.
    template <typename Main = TMain> std::unique_ptr<Main> startUp()
    {
        auto main = std::make_unique<Main>(nullptr, m_program.path());
        main->Timer1Timer();
        // No browser can be started at this level: the browser step says
        // so, and start-up goes on after it.
        auto& shown = messages.messages;
        // The browser-start failure is expected in every start here, so only that message is
        // dropped and any other message stays for the checks.
        shown.erase(std::remove_if(shown.begin(), shown.end(),
                        [](const MessageRecord& m) {
                            return m.text == QStringLiteral("Internet Explorerの起動に失敗しました。");
                        }),
            shown.end());
        return main;
    }

    // A file of the program folder, copied from `source`.
    void installProgramFile(const QString& source, const char* name) const
    {
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(m_program.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(QFile::copy(source, m_program.filePath(QString::fromLatin1(name))));
    }

    QByteArray fileBytes(const QString& path) const
    {
        QFile f(path);
        // A missing or unreadable file gives empty bytes, so the end-path comparison works whether
        // or not the file existed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    FakeWindowSystem windows;
    RecordingMessageSink messages;
    // Counts option dialogs; the answerer below increments it.
    int optionDialogs = 0;

    ScopedDataFolder m_data;

private:
    // Every option dialog is cancelled, so the first-run test sees the cancel path.
    ScopedIniSettingAnswerer m_optionDialog { [this](QDialog&) {
        ++optionDialogs;
        return int(QDialog::Rejected);
    } };
    // The program folder starts empty, so no here.avi is there unless a test installs one.
    QTemporaryDir m_program;
};

// The texts of the messages shown, for failure output.
std::string shown(const RecordingMessageSink& sink)
{
    std::string all;
    for (const MessageRecord& m : sink.messages)
        all += "[" + m.caption.toStdString() + "] " + m.text.toStdString() + "\n";
    return all;
}

// A shell that cannot give the application-data folder.
class TMainWithoutAppData : public TMain {
public:
    using TMain::TMain;

protected:
    // Refusing the application-data folder drives the start-up failure that has no settings path.
    bool GetAppDataFolder(AnsiString&) override { return false; }
};

} // namespace

// Presets go into the edits in the order START1, BUY1, START2, BUY2, START3, BUY3. A zero, a
// non-number and a missing key all show as empty, while a negative value is kept: 500, 0, abc,
// missing, -5 and 1200 give 500, empty, empty, empty, -5 and 1200.
TEST_F(StartupFixture, ReadsSettingsAndPresetsAndShowsTheBar)
{
    writeLines(dataFile("System.ini"),
        withPresets(systemSection(),
            { "START_PRICE1=500", "BUY_PRICE1=0", "START_PRICE2=abc", "START_PRICE3=-5",
                "BUY_PRICE3=1200" }));
    auto main = startUp();

    EXPECT_TRUE(messages.messages.empty()) << shown(messages);
    EXPECT_FALSE(main->TerminateRequested());
    EXPECT_EQ(main->StartupDone, 1);
    EXPECT_EQ(main->PriceColumn, -1);
    EXPECT_EQ(main->SystemIniPath, systemIni());
    EXPECT_EQ(main->SystemValues->Values("RESHUPPIN_STR"), Cp932::fromUtf8("再出品する"));
    // The lowercase key finds PASSWORD, so this lookup ignores the case of the key.
    EXPECT_EQ(main->SystemValues->Values("password"), "secret");
    EXPECT_EQ(optionDialogs, 0);
    EXPECT_FALSE(main->ReadingPanel->isVisibleTo(main.get()));
    EXPECT_FALSE(main->Animate1->isVisibleTo(main.get())) << "no here.avi";

    std::vector<QString> edits;
    for (QLineEdit* edit : main->PriceEdits)
        edits.push_back(edit->text());
    EXPECT_EQ(edits, (std::vector<QString> { "500", "", "", "", "-5", "1200" }));
}

// The clip is taken from the source tree next to the build folder. Its first 300 bytes are copied
// as a damaged clip, which must leave the pointer hidden and inactive with no message, while the
// whole clip plays at the category mark's position.
TEST_F(StartupFixture, PointerPlaysHereAviFromTheProgramFolderOrStaysHidden)
{
    writeLines(dataFile("System.ini"), systemSection());
    const QString clip = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/here.avi");
    const QString damaged = m_data.configHome() + QStringLiteral("/damaged.avi");
    {
        QFile good(clip);
        QFile bad(damaged);
        ASSERT_TRUE(good.open(QIODevice::ReadOnly) && bad.open(QIODevice::WriteOnly));
        bad.write(good.read(300));
    }

    installProgramFile(clip, "here.avi");
    auto playing = startUp();
    EXPECT_TRUE(playing->Animate1->isVisibleTo(playing.get()));
    EXPECT_TRUE(playing->Animate1->Active());
    EXPECT_EQ(playing->Animate1->pos(), QPoint(playing->CategoryMarkLeft, playing->CategoryMarkTop));
    // The first bar is destroyed before the second start, so only one bar exists at a time.
    playing.reset();

    installProgramFile(damaged, "here.avi");
    auto still = startUp();
    EXPECT_FALSE(still->Animate1->isVisibleTo(still.get()));
    EXPECT_FALSE(still->Animate1->Active());
    EXPECT_TRUE(messages.messages.empty()) << shown(messages);
}

// Each case gives one message and StartupDone 0. A missing file or a missing SYSTEM section
// (renamed, empty or garbage) shows an error box and closes. A key without a value shows a plain
// message and ends, so the presets are never written.
TEST_F(StartupFixture, StartUpFailuresShowTheirMessageAndCloseOrEnd)
{
    std::vector<std::string> noSection = systemSection();
    noSection[0] = "[OTHER]";
    struct Case {
        const char* name;
        bool haveFile;
        std::vector<std::string> lines;
        const char* text;
        const char* caption; // nullptr: a plain message
        bool ends; // ends without the close sequence
    };
    std::vector<Case> cases = {
        { "F3 no System.ini", false, {}, "System.iniがありません。", "続行不可能エラー", false },
        { "F5 no SYSTEM section", true, noSection,
            "SYSTEM.INIのSYSTEMセクションが定義されていません。\n終了します。", "致命的なエラー", false },
        { "F5 empty file", true, {}, "SYSTEM.INIのSYSTEMセクションが定義されていません。\n終了します。",
            "致命的なエラー", false },
        { "F5 binary garbage", true, { "\x01\x02\xff\xfe=\x80", "\x1a\x1a" },
            "SYSTEM.INIのSYSTEMセクションが定義されていません。\n終了します。", "致命的なエラー", false },
        { "F6 lines without values", true, { "[SYSTEM]", "LOGIN_URL", "garbage" },
            "SYSTEM.INIが正しく設定されていません。", nullptr, true },
    };
    // Each required key is tested twice, once with its line removed and once with an empty value,
    // and both must end the start. YAHOO_ID and PASSWORD are not in this list.
    const char* const required[] = { "LOGIN_URL", "SHUPPIN_URL", "RESHUPPIN_URL", "SHUPPIN_END_URL",
        "RAKUSATUNASHI_PAGE", "RESHUPPIN_STR", "SHUPPINZUMI_MSG", "SHUPPIN_CHUU_URL", "PIC_UPLOAD_URL",
        "INIT_START", "EXCEL_DIR" };
    for (const char* key : required) {
        for (bool absent : { true, false }) {
            std::vector<std::string> lines;
            for (const std::string& line : systemSection())
                if (line.rfind(std::string(key) + "=", 0) != 0)
                    lines.push_back(line);
                else if (!absent)
                    lines.push_back(std::string(key) + "=");
            cases.push_back({ key, true, lines, "SYSTEM.INIが正しく設定されていません。", nullptr, true });
        }
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dataFile("System.ini"));
        if (c.haveFile)
            writeLines(dataFile("System.ini"), c.lines);
        // Snapshot taken before start-up, so the end path can be shown to leave the file byte for
        // byte as it was.
        const QByteArray before = fileBytes(dataFile("System.ini"));
        messages.messages.clear();

        auto main = startUp();

        ASSERT_EQ(messages.messages.size(), 1u) << shown(messages);
        const MessageRecord& m = messages.messages[0];
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        if (c.caption) {
            EXPECT_EQ(m.caption, QString::fromUtf8(c.caption));
            EXPECT_EQ(m.icon, MessageIcon::Error);
        } else {
            EXPECT_TRUE(m.plain);
        }
        EXPECT_EQ(main->TerminateRequested(), c.ends);
        EXPECT_EQ(main->StartupDone, 0);
        TIniFile ini(systemIni());
        if (c.ends) {
            EXPECT_EQ(fileBytes(dataFile("System.ini")), before) << "end: the presets are not written";
        } else {
            // close: the close sequence stored the presets, creating the file after F3
            EXPECT_EQ(ini.ReadString("FormInfo1", "BUY_PRICE3", "missing"), "0");
        }
    }
}

// A missing application-data folder closes the bar with an error box. The close sequence then
// fails to write the presets and shows a second message.
TEST_F(StartupFixture, NoApplicationDataFolderClosesTheBar)
{
    auto main = startUp<TMainWithoutAppData>();
    ASSERT_GE(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("アプリケーションフォルダの取得に失敗しました。"));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("続行不可能エラー"));
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
    EXPECT_FALSE(main->TerminateRequested());
    // With no settings path the close sequence's preset write can only fail.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].text, QStringLiteral("システム初期化ファイルのオープンに失敗しました。"));
}

TEST_F(StartupFixture, UnreadableSystemIniCannotBeOpened)
{
    // The superuser can read the file despite its permissions, so this test would not fail the
    // open.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    writeLines(dataFile("System.ini"), systemSection());
    // Only owner write permission is left, so the file cannot be opened for reading.
    QFile::setPermissions(dataFile("System.ini"), QFileDevice::WriteOwner);
    auto main = startUp();
    // Told once: the close sequence's preset write fails as well, silently.
    ASSERT_EQ(messages.messages.size(), 1u) << shown(messages);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("システム初期化ファイルのオープンに失敗しました。"));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("続行不可能エラー"));
}

TEST_F(StartupFixture, SystemIniThatIsNoRegularFileCannotBeOpened)
{
    for (bool fifo : { true, false }) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        QFile::remove(dataFile("System.ini"));
        // Each iteration clears whichever kind of System.ini the last one left: remove deletes the
        // FIFO and rmdir deletes the folder.
        QDir().rmdir(dataFile("System.ini"));
        const QByteArray name = QFile::encodeName(dataFile("System.ini"));
        if (fifo)
            ASSERT_EQ(mkfifo(name.constData(), 0600), 0); // no writer: an ordinary open would wait for ever
        else
            ASSERT_TRUE(QDir().mkdir(dataFile("System.ini")));
        messages.messages.clear();
        auto main = startUp();
        ASSERT_EQ(messages.messages.size(), 1u) << shown(messages);
        EXPECT_EQ(
            messages.messages[0].text, QStringLiteral("システム初期化ファイルのオープンに失敗しました。"));
        EXPECT_EQ(messages.messages[0].caption, QStringLiteral("続行不可能エラー"));
        EXPECT_EQ(main->StartupDone, 0);
    }
}

// Without field definitions start-up ends before System.ini is read. A lone [SYSTEM] would
// otherwise give the missing-value message, so a single message here shows the order, and
// SystemValues stays null.
TEST_F(StartupFixture, MissingFieldDefinitionsEndBeforeTheSettingsAreRead)
{
    QFile::remove(dataFile("FieldsDefine.ini"));
    writeLines(dataFile("System.ini"), { "[SYSTEM]" }); // would be F6
    auto main = startUp();
    ASSERT_EQ(messages.messages.size(), 1u) << shown(messages);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("FieldsDefine.iniがありません。"));
    EXPECT_TRUE(main->TerminateRequested());
    EXPECT_EQ(main->SystemValues, nullptr);
}

// Only INIT_START=0 shows the option dialog, exactly once, and it is then rewritten as 1 even
// though the dialog was cancelled. The values 1 and 2 are left as they are.
TEST_F(StartupFixture, FirstRunShowsTheOptionDialogOnceAndMarksTheRun)
{
    for (const char* initStart : { "0", "1", "2" }) {
        SCOPED_TRACE(initStart);
        optionDialogs = 0;
        writeLines(dataFile("System.ini"), systemSection(initStart));
        auto main = startUp();
        const bool first = std::string(initStart) == "0";
        EXPECT_EQ(optionDialogs, first ? 1 : 0) << shown(messages);
        EXPECT_EQ(TIniFile(systemIni()).ReadString("SYSTEM", "INIT_START", ""), first ? "1" : initStart)
            << "written even though the dialog was cancelled";
        EXPECT_EQ(main->StartupDone, 1);
    }
}

// All six presets are written on close: an edited value as typed, and an empty or never-set edit
// as 0. Keys outside FormInfo1 are kept.
TEST_F(StartupFixture, CloseWritesThePresetsBack)
{
    writeLines(dataFile("System.ini"), withPresets(systemSection(), { "START_PRICE1=500", "BUY_PRICE2=9" }));
    auto main = startUp();
    main->StartPrice1->setText("700");
    main->BuyPrice2->clear();
    main->BuyPrice3->setText("1500");
    main->close();

    EXPECT_TRUE(messages.messages.empty()) << shown(messages);
    TIniFile ini(systemIni());
    const std::vector<std::pair<const char*, const char*>> expected = {
        { "START_PRICE1", "700" },
        { "BUY_PRICE1", "0" },
        { "START_PRICE2", "0" },
        { "BUY_PRICE2", "0" },
        { "START_PRICE3", "0" },
        { "BUY_PRICE3", "1500" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(ini.ReadString("FormInfo1", key, "missing"), value) << key;
    EXPECT_EQ(ini.ReadString("SYSTEM", "EXCEL_DIR", ""), "/tmp/") << "the rest of the file is kept";
}

// Presets are written in edit order and stop at the first edit that is not a whole number. Here 10
// and 20 are written, "1,000" fails with a warning box, and START_PRICE2 and BUY_PRICE2 keep 3 and
// 4.
TEST_F(StartupFixture, PresetThatIsNoWholeNumberStopsTheWriteThere)
{
    writeLines(dataFile("System.ini"),
        withPresets(systemSection(), { "START_PRICE1=1", "BUY_PRICE1=2", "START_PRICE2=3", "BUY_PRICE2=4" }));
    auto main = startUp();
    main->StartPrice1->setText("10");
    main->BuyPrice1->setText("20");
    main->StartPrice2->setText("1,000");
    main->BuyPrice2->setText("40");
    main->close();

    ASSERT_EQ(messages.messages.size(), 1u) << shown(messages);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("システム初期化ファイルのオープンに失敗しました。"));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("エラー"));
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Warning);
    TIniFile ini(systemIni());
    EXPECT_EQ(ini.ReadString("FormInfo1", "START_PRICE1", ""), "10");
    EXPECT_EQ(ini.ReadString("FormInfo1", "BUY_PRICE1", ""), "20");
    EXPECT_EQ(ini.ReadString("FormInfo1", "START_PRICE2", ""), "3") << "the failing key keeps its value";
    EXPECT_EQ(ini.ReadString("FormInfo1", "BUY_PRICE2", ""), "4") << "keys after it are not written";
}

// The picture dialog answers the file given and notes where it started.
class PictureDialog : public FileDialog {
public:
    // Records the folder the dialog was opened in and returns the preset answer; an empty answer
    // stands for a cancelled dialog.
    bool chooseOpenFile(const AnsiString& folder, const QString&, AnsiString& file) override
    {
        startedIn.push_back(folder);
        file = answer;
        return !answer.empty();
    }
    std::vector<AnsiString> startedIn;
    AnsiString answer;
};

// The start folder is chosen in three steps: empty when there is no pictures folder, the data
// pictures folder when the kept PICTURE_DIR no longer exists, and the kept folder when it does. A
// cancelled dialog returns false and leaves PICTURE_DIR as it was.
TEST_F(StartupFixture, PictureDialogOpensWhereThePicturesAre)
{
    writeLines(dataFile("System.ini"), systemSection());
    auto main = startUp();
    PictureDialog dialog;
    ScopedCurrent<FileDialog> useDialog(dialog);
    const std::string data = QFile::encodeName(dataFile("")).toStdString();
    QTemporaryDir chosen;
    const std::string folder = QFile::encodeName(chosen.path()).toStdString() + "/";
    AnsiString file;

    dialog.answer = folder + "item1.jpg";
    EXPECT_TRUE(main->ExecuteOpenDialog2(QStringLiteral("JPEG|*.jpg"), file)); // no pictures folder
    ASSERT_TRUE(QDir().mkpath(dataFile("pictures")));
    QTemporaryDir gone;
    // PICTURE_DIR is pointed at a folder that is deleted right after, so the kept folder is gone.
    TIniFile(systemIni()).WriteString("SYSTEM", "PICTURE_DIR", QFile::encodeName(gone.path()).toStdString());
    gone.remove();
    EXPECT_TRUE(main->ExecuteOpenDialog2(QStringLiteral("JPEG|*.jpg"), file)); // the kept one is gone
    TIniFile(systemIni()).WriteString("SYSTEM", "PICTURE_DIR", folder);
    dialog.answer.clear();
    EXPECT_FALSE(main->ExecuteOpenDialog2(QStringLiteral("JPEG|*.jpg"), file)); // cancelled

    EXPECT_EQ(dialog.startedIn, (std::vector<AnsiString> { "", data + "pictures/", folder }));
    EXPECT_EQ(TIniFile(systemIni()).ReadString("SYSTEM", "PICTURE_DIR", ""), folder);
    EXPECT_TRUE(messages.messages.empty()) << shown(messages);
}

// There are 24 captions, one for each hour, and each takes 18 bytes in CP932. FreeMainFormTables
// sets the caption table back to null.
TEST(TMainTables, ClosingHourCaptionsAndWindowNames)
{
    InitMainFormTables();
    ASSERT_NE(ClosingHourCaptions, nullptr);
    ASSERT_EQ(ClosingHourCaptions->size(), 24);
    EXPECT_EQ(ClosingHourCaptions->at(0), QStringLiteral("AM　０時～AM　１時"));
    EXPECT_EQ(ClosingHourCaptions->at(23), QStringLiteral("PM１１時～深夜０時"));
    for (const QString& caption : *ClosingHourCaptions)
        EXPECT_EQ(Cp932::fromUnicode(caption).size(), 18u) << caption.toStdString();
    EXPECT_EQ(*IEWindowName, "Internet Explorer");
    EXPECT_EQ(*ExcelWindowName, "Excel");
    FreeMainFormTables();
    EXPECT_EQ(ClosingHourCaptions, nullptr);
}

// An automation error is shown as a Japanese description with its code in hex. Any other
// exception, or a null pointer, gets the generic text. Every message is an error box with the
// application's caption.
TEST(TMainApplication, ShowsAnExceptionInJapaneseInAnErrorBox)
{
    RecordingMessageSink messages;
    const EOleSysError automation(
        QStringLiteral("Unknown name: nodeName at page.js:12"), HRESULT(0x80020006));
    const std::runtime_error plain("disk full");
    TApplication::ShowException(&automation);
    TApplication::ShowException(&plain);
    TApplication::ShowException(nullptr);
    ASSERT_EQ(messages.messages.size(), 3u);
    EXPECT_EQ(messages.messages[0].text,
        QStringLiteral("操作先が求められた操作に対応していません（エラーコード 0x80020006）。"));
    EXPECT_EQ(messages.messages[1].text, QStringLiteral("予期しないエラーが発生しました。"));
    EXPECT_EQ(messages.messages[2].text, QStringLiteral("予期しないエラーが発生しました。"))
        << "a thrown object that is no exception";
    for (const MessageRecord& m : messages.messages) {
        EXPECT_EQ(m.caption, QStringLiteral("Kiotu"));
        EXPECT_EQ(m.icon, MessageIcon::Error);
    }
}
