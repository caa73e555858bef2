/*
 * These tests check TShuppinFields::LoadDefinition, which reads a CP932 INI file of field
 * definitions from a per-test data folder. Each test writes a file through DataFolder, usually
 * built with validFile and edited with replaced, and creates a RecordingMessageSink before the
 * call. Afterwards it checks the return code (0 or -1), the fields the loader stored, and the
 * text, caption and icon of each recorded message. unreadable builds the expected text for a key
 * that fails to load. Constants are traced through the flat numbering of definitions, in which
 * definitions are counted across sections in file order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <QDir>

#include <sys/stat.h>

#include "app/commands/TShuppinFields.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

// The per-user data folder of one test, with its definitions file.
class DataFolder {
public:
    // No separator is added here, so the path of m_data must already end in one. Test
    // ReadsEveryKey compares the loader's IniPath with this exact string.
    std::string iniPath() const { return m_data.path() + "FieldsDefine.ini"; }

    // Writes the lines (UTF-8 here) as the CP932 file the program reads.
    void write(const std::vector<std::string>& lines) const
    {
        // Binary mode keeps the "\r\n" endings and the converted bytes unchanged. trunc lets a
        // second write in the reload test replace the whole file.
        std::ofstream out(iniPath(), std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << Cp932::fromUtf8(line) << "\r\n";
    }

private:
    // Each DataFolder owns its own folder, so every test and every loop iteration starts from an
    // empty one.
    ScopedDataFolder m_data;
};

// These are the eleven SYSTEM keys in reading order. With validFile's sections, KAISI 2/2 points
// at SECTION2 item 2 (StartPrice), which is flat index 3+2-1=4. KIBOU 1/3 points at SECTION1 item
// 3 (BidOrBuyPrice), which is index 2.
const std::vector<std::string> SystemKeys = {
    "SECTION_NUM=2",
    "SHOUHIN_TITLE=Title",
    "SHOUHIN_SETUMEI=Description",
    "KAISI_PRICE_SEC_POS=2",
    "KAISI_PRICE_ITEM_POS=2",
    "KIBOU_PRICE_SEC_POS=1",
    "KIBOU_PRICE_ITEM_POS=3",
    "BANK_NAME_NUM=3",
    "SONOTA_KESSAI_NUM=2",
    "BANK_DEFAULT_NUM=1",
    "KESSAI_DEFAULT_NUM=1",
};

// SECTION1 with three definitions, SECTION2 with two.
std::vector<std::string> validFile(std::vector<std::string> system = SystemKeys)
{
    std::vector<std::string> lines = { "[SYSTEM]" };
    lines.insert(lines.end(), system.begin(), system.end());
    // Items are numbered from 1 within each section. Their flat index is the sum of the earlier
    // sections' NUM plus the item number minus 1. SECTION2 item 1 is therefore index 3, and its
    // non-ASCII value tests the CP932 round trip.
    std::vector<std::string> sections = {
        "[SECTION1]",
        "NUM=3",
        "NAME1=Quantity",
        "TYPE1=TEXT",
        "VALUE1=1",
        "NAME2=ItemStatus",
        "TYPE2=COMBO",
        "VALUE2=2",
        "NAME3=BidOrBuyPrice",
        "TYPE3=TEXT",
        "VALUE3=3000",
        "[SECTION2]",
        "NUM=2",
        "NAME1=BankName1",
        "TYPE1=TEXT",
        "VALUE1=練習銀行 本店",
        "NAME2=StartPrice",
        "TYPE2=TEXT",
        "VALUE2=1000",
    };
    lines.insert(lines.end(), sections.begin(), sections.end());
    return lines;
}

// Every line that begins with key followed by "=" is swapped, and lines with no match are left
// alone. "NUM" matches the NUM line of both sections but not SECTION_NUM, and "TYPE1" changes
// TYPE1 in both sections.
std::vector<std::string> replaced(
    std::vector<std::string> lines, const std::string& key, const std::string& line)
{
    for (std::string& l : lines)
        if (l.rfind(key + "=", 0) == 0)
            l = line;
    return lines;
}

// arg fills %1 with the section and %2 with the key, giving the exact text the loader shows for a
// key it cannot read.
QString unreadable(const char* section, const char* key)
{
    return QString::fromUtf8("SECTION[%1]のKEY[%2]が読み込めません。").arg(section, key);
}

} // namespace

// Count is 3+2=5. Values are compared with CP932 bytes, so the loader keeps the file's bytes
// without converting them back to UTF-8.
TEST(LoadDefinition, ReadsEveryKeyAndNumbersDefinitionsAcrossSections)
{
    DataFolder folder;
    folder.write(validFile());
    RecordingMessageSink sink;
    TShuppinFields fields(nullptr);

    ASSERT_EQ(fields.LoadDefinition(), 0);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(fields.IniPath, folder.iniPath());
    EXPECT_EQ(fields.TitleName, "Title");
    EXPECT_EQ(fields.DescriptionName, "Description");
    EXPECT_EQ(fields.Count, 5);
    EXPECT_EQ(fields.SectionCounts, (std::vector<int> { 3, 2 }));
    EXPECT_EQ(fields.StartPriceIndex, 4); // SECTION2 item 2
    EXPECT_EQ(fields.BuyPriceIndex, 2); // SECTION1 item 3
    EXPECT_EQ(fields.BankNameNum, 3);
    EXPECT_EQ(fields.SonotaKessaiNum, 2);
    EXPECT_EQ(fields.BankDefaultNum, 1);
    EXPECT_EQ(fields.KessaiDefaultNum, 1);
    EXPECT_EQ(fields.Definitions[1].Name, "ItemStatus");
    EXPECT_EQ(fields.Definitions[1].Kind, TShuppinFields::KindCombo);
    EXPECT_EQ(fields.Definitions[1].Value, "2");
    EXPECT_EQ(fields.Definitions[3].Value, Cp932::fromUtf8("練習銀行 本店"));
    EXPECT_EQ(fields.IniFile, nullptr);
}

// Each SYSTEM key in reading order: missing, and for the integers also an
// explicit -1, fails with its own message. The keys before it were stored,
// the ones after it were not read.
TEST(LoadDefinition, EachFailingSystemKeyNamesItselfAndStopsTheLoad)
{
    const char* keys[] = { "SECTION_NUM", "SHOUHIN_TITLE", "SHOUHIN_SETUMEI", "KAISI_PRICE_SEC_POS",
        "KAISI_PRICE_ITEM_POS", "KIBOU_PRICE_SEC_POS", "KIBOU_PRICE_ITEM_POS", "BANK_NAME_NUM",
        "SONOTA_KESSAI_NUM", "BANK_DEFAULT_NUM", "KESSAI_DEFAULT_NUM" };
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        std::string key = keys[i];
        // Each key is tried as an absent line (turned into a "; no KEY" comment) and with an empty
        // value.
        std::vector<std::vector<std::string>> files
            = { replaced(validFile(), key, "; no " + key), replaced(validFile(), key, key + "=") };
        // The title and description are strings, so -1 would be a readable value for them; only
        // the integer keys also get an explicit -1.
        bool integer = key != "SHOUHIN_TITLE" && key != "SHOUHIN_SETUMEI";
        if (integer)
            files.push_back(replaced(validFile(), key, key + "=-1"));
        for (const auto& file : files) {
            SCOPED_TRACE(key);
            DataFolder folder;
            folder.write(file);
            RecordingMessageSink sink;
            TShuppinFields fields(nullptr);

            EXPECT_EQ(fields.LoadDefinition(), -1);
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].text, unreadable("SYSTEM", key.c_str()));
            EXPECT_EQ(sink.messages[0].caption, QString::fromUtf8("INIファイル読み込みエラー"));
            EXPECT_EQ(sink.messages[0].icon, MessageIcon::Error);
            EXPECT_FALSE(sink.messages[0].plain);
            EXPECT_EQ(fields.IniFile, nullptr);
            // SHOUHIN_TITLE is read right after the counts, BANK_NAME_NUM
            // after the price positions.
            EXPECT_EQ(fields.TitleName.empty(), i <= 1);
            EXPECT_EQ(fields.BankNameNum == 3, i > 7);
            // KESSAI_DEFAULT_NUM is the last key. Its field is -1 only when it is the failing key,
            // whether the value is missing, empty or -1, and is otherwise 0, the value it holds
            // before any load.
            EXPECT_EQ(fields.KessaiDefaultNum, i == 10 ? -1 : 0);
        }
    }
}

TEST(LoadDefinition, CountsAndPositionsAtTheirEdges)
{
    struct Case {
        const char* what;
        std::vector<std::string> file;
        int count;
        int start;
        int buy;
    };
    std::vector<std::string> noNum = validFile();
    // This removes the NUM=2 line right after [SECTION2], so that section adds nothing. Count
    // falls to 3, and the start price, which lives in SECTION2, is not found (-1).
    noNum.erase(std::find(noNum.begin(), noNum.end(), "[SECTION2]") + 1); // SECTION2's NUM
    // With no sections, even the start position 1/1 cannot resolve, so both indexes stay -1.
    std::vector<std::string> noSections
        = replaced(replaced(replaced(validFile(), "SECTION_NUM", "SECTION_NUM=0"), "KAISI_PRICE_SEC_POS",
                       "KAISI_PRICE_SEC_POS=1"),
            "KAISI_PRICE_ITEM_POS", "KAISI_PRICE_ITEM_POS=1");
    // An index of -1 means the position named no loaded definition. Item positions count from 1,
    // so item 0 gives -1. When the buy position equals the start position (2/2), start keeps index
    // 4 and buy gets -1. SECTION_NUM=0x1 is taken as 1, so only SECTION1's three definitions load.
    std::vector<Case> cases = {
        { "no definition sections", noSections, 0, -1, -1 },
        { "section without NUM", noNum, 3, -1, 2 },
        { "start section past the end", replaced(validFile(), "KAISI_PRICE_SEC_POS", "KAISI_PRICE_SEC_POS=3"),
            5, -1, 2 },
        { "start item past its section",
            replaced(validFile(), "KAISI_PRICE_ITEM_POS", "KAISI_PRICE_ITEM_POS=3"), 5, -1, 2 },
        { "buy item 0", replaced(validFile(), "KIBOU_PRICE_ITEM_POS", "KIBOU_PRICE_ITEM_POS=0"), 5, 4, -1 },
        { "both name one definition",
            replaced(replaced(validFile(), "KIBOU_PRICE_SEC_POS", "KIBOU_PRICE_SEC_POS=2"),
                "KIBOU_PRICE_ITEM_POS", "KIBOU_PRICE_ITEM_POS=2"),
            5, 4, -1 },
        { "hexadecimal count", replaced(validFile(), "SECTION_NUM", "SECTION_NUM=0x1"), 3, -1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        folder.write(c.file);
        RecordingMessageSink sink;
        TShuppinFields fields(nullptr);

        EXPECT_EQ(fields.LoadDefinition(), 0);
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_EQ(fields.Count, c.count);
        // In every case the vector of definitions holds exactly Count entries.
        EXPECT_EQ(static_cast<int>(fields.Definitions.size()), c.count);
        EXPECT_EQ(fields.StartPriceIndex, c.start);
        EXPECT_EQ(fields.BuyPriceIndex, c.buy);
    }
}

TEST(LoadDefinition, TypeWordsAreComparedExactly)
{
    // Only the four upper-case words map to 0 through 3. Lower case, an empty word, a trailing
    // space or an unknown word all give 4.
    const std::pair<const char*, int> words[] = { { "TEXT", 0 }, { "CHECK", 1 }, { "COMBO", 2 },
        { "RADIO", 3 }, { "text", 4 }, { "", 4 }, { "TEXT ", 4 }, { "SELECT", 4 } };
    for (const auto& [word, kind] : words)
        EXPECT_EQ(TShuppinFields::KindOfTypeWord(word), kind) << '"' << word << '"';

    DataFolder folder;
    folder.write(replaced(validFile(), "TYPE1", "TYPE1=text"));
    RecordingMessageSink sink;
    TShuppinFields fields(nullptr);
    ASSERT_EQ(fields.LoadDefinition(), 0);
    // An unknown type does not drop the definition. It is still stored at its index, and the
    // indexes after it stay unchanged.
    EXPECT_EQ(fields.Definitions[0].Kind, TShuppinFields::KindOther);
    EXPECT_EQ(fields.Definitions[0].Name, "Quantity"); // kept in its place
}

TEST(LoadDefinition, NegativeCountsFailWithAMessage)
{
    struct Case {
        std::vector<std::string> file;
        QString text;
    };
    // SECTION2's count alone.
    auto secondNum = [](const std::string& line) {
        std::vector<std::string> lines = validFile();
        auto section = std::find(lines.begin(), lines.end(), "[SECTION2]");
        *std::find_if(section, lines.end(), [](const std::string& l) { return l.rfind("NUM=", 0) == 0; })
            = line;
        return lines;
    };
    std::vector<Case> cases = {
        { replaced(validFile(), "SECTION_NUM", "SECTION_NUM=-7"), unreadable("SYSTEM", "SECTION_NUM") },
        { replaced(validFile(), "NUM", "NUM=-3"), unreadable("SECTION1", "NUM") },
        // Counts beyond what the program can hold, beyond the integer
        // range or together past the limit.
        { replaced(validFile(), "SECTION_NUM", "SECTION_NUM=99999999999"),
            unreadable("SYSTEM", "SECTION_NUM") },
        { replaced(validFile(), "SECTION_NUM", "SECTION_NUM=2147483647"),
            unreadable("SYSTEM", "SECTION_NUM") },
        { replaced(validFile(), "NUM", "NUM=2147483647"), unreadable("SECTION1", "NUM") },
        { replaced(validFile(), "NUM", "NUM=4294967296"), unreadable("SECTION1", "NUM") },
        { replaced(validFile(), "NUM", "NUM=-4294967296"), unreadable("SECTION1", "NUM") },
        { replaced(replaced(validFile(), "NUM", "NUM=60000"), "SECTION_NUM", "SECTION_NUM=2"),
            unreadable("SECTION2", "NUM") },
        { secondNum("NUM=2147483647"), unreadable("SECTION2", "NUM") },
    };
    for (const Case& c : cases) {
        DataFolder folder;
        folder.write(c.file);
        RecordingMessageSink sink;
        TShuppinFields fields(nullptr);

        EXPECT_EQ(fields.LoadDefinition(), -1);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].text, c.text);
        EXPECT_EQ(sink.messages[0].caption, QString::fromUtf8("INIファイル読み込みエラー"));
    }
}

TEST(LoadDefinition, NotARegularFileCannotBeOpened)
{
    // A FIFO and a directory both exist at the path, yet each must give the open-failure message
    // rather than the missing-file one.
    for (bool fifo : { true, false }) {
        DataFolder folder;
        RecordingMessageSink sink;
        if (fifo)
            ASSERT_EQ(mkfifo(folder.iniPath().c_str(), 0600), 0); // an ordinary open would wait for a writer
        else
            ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder.iniPath())));
        TShuppinFields fields(nullptr);
        EXPECT_EQ(fields.LoadDefinition(), -1);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(
            sink.messages[0].text, QString::fromUtf8("フィールド定義ファイルのオープンに失敗しました。"));
    }
}

// The file is read once per load, not once per key: ten thousand
// definitions (thirty thousand keys) load at once.
TEST(LoadDefinition, TenThousandDefinitionsLoad)
{
    DataFolder folder;
    // Setting SECTION_NUM to 10 and cutting everything from [SECTION1] on keeps only the SYSTEM
    // block. The ten generated sections are then appended.
    std::vector<std::string> lines = replaced(validFile(), "SECTION_NUM", "SECTION_NUM=10");
    lines.erase(std::find(lines.begin(), lines.end(), "[SECTION1]"), lines.end());
    for (int n = 1; n <= 10; ++n) {
        lines.push_back("[SECTION" + std::to_string(n) + "]");
        lines.push_back("NUM=1000");
        for (int k = 1; k <= 1000; ++k) {
            std::string i = std::to_string(k);
            lines.push_back("NAME" + i + "=field" + std::to_string(n) + "_" + i);
            lines.push_back("TYPE" + i + "=TEXT");
            lines.push_back("VALUE" + i + "=値" + i);
        }
    }
    folder.write(lines);
    RecordingMessageSink sink;
    TShuppinFields fields(nullptr);
    ASSERT_EQ(fields.LoadDefinition(), 0);
    ASSERT_EQ(fields.Count, 10000);
    EXPECT_EQ(fields.Definitions[0].Name, "field1_1");
    EXPECT_EQ(fields.Definitions[9999].Name, "field10_1000");
    // Index 1001 is SECTION2 item 1+1, so its value is 値2.
    EXPECT_EQ(fields.Definitions[1001].Value, Cp932::fromUtf8("値2"));
    // KAISI 2/2 resolves to 1000+2-1=1001.
    EXPECT_EQ(fields.StartPriceIndex, 1001);
    EXPECT_TRUE(sink.messages.empty());
}

TEST(LoadDefinition, MissingFileOrFolderIsFatal)
{
    // One sink spans both blocks and records their messages in order: the missing file first, then
    // the missing folder.
    RecordingMessageSink sink;
    {
        DataFolder folder; // no file written
        TShuppinFields fields(nullptr);
        EXPECT_EQ(fields.LoadDefinition(), -1);
    }
    QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    // With both variables unset, the data folder cannot be located at all, which gives a different
    // fatal message from a missing file.
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    {
        TShuppinFields fields(nullptr);
        EXPECT_EQ(fields.LoadDefinition(), -1);
    }
    // The environment is restored before the ASSERT below, so a failed assertion that leaves the
    // test early still puts HOME back.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);

    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[0].text, QString::fromUtf8("FieldsDefine.iniがありません。"));
    EXPECT_EQ(sink.messages[1].text, QString::fromUtf8("アプリケーションフォルダの取得に失敗しました。"));
    for (const MessageRecord& m : sink.messages) {
        EXPECT_EQ(m.caption, QString::fromUtf8("続行不可能エラー"));
        EXPECT_EQ(m.icon, MessageIcon::Error);
    }
}

// A reload reads everything again: more sections and definitions than
// before, the price indexes afresh, the row counts from the file.
TEST(LoadDefinition, ReloadGrowsFromTenToFortyDefinitions)
{
    // The helper writes sections×perSection definitions named F<section>_<item>.
    // KAISI_PRICE_ITEM_POS stays 2 and the buy position stays 1/3.
    auto file = [](int sections, int perSection, int startSection) {
        std::vector<std::string> system
            = replaced(SystemKeys, "SECTION_NUM", "SECTION_NUM=" + std::to_string(sections));
        system
            = replaced(system, "KAISI_PRICE_SEC_POS", "KAISI_PRICE_SEC_POS=" + std::to_string(startSection));
        std::vector<std::string> lines = { "[SYSTEM]" };
        lines.insert(lines.end(), system.begin(), system.end());
        for (int n = 1; n <= sections; ++n) {
            lines.push_back("[SECTION" + std::to_string(n) + "]");
            lines.push_back("NUM=" + std::to_string(perSection));
            for (int k = 1; k <= perSection; ++k) {
                std::string id = std::to_string(n) + "_" + std::to_string(k);
                lines.push_back("NAME" + std::to_string(k) + "=F" + id);
                lines.push_back("TYPE" + std::to_string(k) + "=TEXT");
                lines.push_back("VALUE" + std::to_string(k) + "=v" + id);
            }
        }
        return lines;
    };
    DataFolder folder;
    RecordingMessageSink sink;
    TShuppinFields fields(nullptr);
    folder.write(file(2, 5, 2));
    ASSERT_EQ(fields.LoadDefinition(), 0);
    EXPECT_EQ(fields.Count, 10);
    // Two sections of five with the start at 2/2 give 5+2-1=6, and the buy price at 1/3 gives 2.
    EXPECT_EQ(fields.StartPriceIndex, 6);
    EXPECT_EQ(fields.BuyPriceIndex, 2);
    // Changing this value shows that the reload rereads BANK_DEFAULT_NUM from the file rather than
    // keeping the value in memory.
    fields.BankDefaultNum = 3; // rows an item set added

    folder.write(file(5, 8, 5));
    ASSERT_EQ(fields.LoadDefinition(), 0);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(fields.Count, 40);
    EXPECT_EQ(fields.SectionCounts, (std::vector<int>(5, 8)));
    // Five sections of eight with the start at 5/2 give 4×8+2-1=33.
    EXPECT_EQ(fields.StartPriceIndex, 33);
    EXPECT_EQ(fields.BuyPriceIndex, 2);
    EXPECT_EQ(fields.BankDefaultNum, 1);
    EXPECT_EQ(fields.Definitions[39].Name, "F5_8");
    EXPECT_EQ(fields.Definitions[39].Value, "v5_8");
    // Index 8 is the first item of SECTION2, because SECTION1 now holds eight definitions.
    EXPECT_EQ(fields.Definitions[8].Name, "F2_1");
}

TEST(LoadDefinition, GetFieldNameChecksItsRange)
{
    DataFolder folder;
    folder.write(validFile());
    RecordingMessageSink sink;
    TShuppinFields fields(nullptr);
    ASSERT_EQ(fields.LoadDefinition(), 0);

    EXPECT_EQ(fields.GetFieldName(fields.Count - 1), "StartPrice");
    EXPECT_EQ(fields.GetFieldName(0), "Quantity");
    EXPECT_TRUE(sink.messages.empty());
    // Count and -1 both lie just outside the range. Each returns an empty name and adds one error
    // message, while the in-range calls above add none.
    EXPECT_EQ(fields.GetFieldName(fields.Count), "");
    EXPECT_EQ(fields.GetFieldName(-1), "");
    ASSERT_EQ(sink.messages.size(), 2u);
    for (const MessageRecord& m : sink.messages) {
        EXPECT_EQ(m.text, QString::fromUtf8("フィールド数を超えてしていされました。"));
        EXPECT_EQ(m.caption, QString::fromUtf8("エラー"));
        EXPECT_EQ(m.icon, MessageIcon::Error);
    }
}

// The file the program ships for the practice listing page.
TEST(LoadDefinition, ShippedFileMatchesThePracticeListingPage)
{
    DataFolder folder;
    std::ifstream in(
        std::string(qgetenv("KIOTU_SOURCE_DIR").constData()) + "/data/FieldsDefine.ini", std::ios::binary);
    ASSERT_TRUE(in) << "KIOTU_SOURCE_DIR must name the source folder";
    // The shipped bytes are copied unchanged, without the CP932 conversion that write applies.
    std::ofstream(folder.iniPath(), std::ios::binary) << in.rdbuf();
    RecordingMessageSink sink;
    TShuppinFields fields(nullptr);

    ASSERT_EQ(fields.LoadDefinition(), 0);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(fields.Count, 12);
    EXPECT_EQ(fields.GetFieldName(fields.StartPriceIndex), "StartPrice");
    EXPECT_EQ(fields.GetFieldName(fields.BuyPriceIndex), "BidOrBuyPrice");
    // These checks compare the differences of the row counts rather than their absolute values.
    EXPECT_EQ(fields.BankNameNum - fields.BankDefaultNum, 2);
    EXPECT_EQ(fields.SonotaKessaiNum - fields.KessaiDefaultNum, 1);
    EXPECT_EQ(fields.Definitions[8].Value, Cp932::fromUtf8("練習銀行 本店 普通 2222222"));
    // Every shipped TYPE must be one of the four exact words.
    for (const fl& definition : fields.Definitions)
        EXPECT_NE(definition.Kind, TShuppinFields::KindOther) << definition.Name;
}
