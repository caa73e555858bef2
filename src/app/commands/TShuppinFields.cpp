#include "app/commands/TShuppinFields.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "automation/IECtrl.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/DecimalIndex.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IniFile.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/Windows.h"

namespace {

const char* const SystemSection = "SYSTEM";

// "%s%d": the word and the number in decimal, numbers from 1.
AnsiString numbered(const char* word, int n)
{
    return AnsiString(word) + std::to_string(n);
}

QString sjis(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void fatal(const char* text)
{
    MessageBox(sjis(text), sjis("続行不可能エラー"), MessageIcon::Error);
}

// "SECTION[%s]のKEY[%s]が読み込めません。", built on the program's 8-bit
// text and shown as the ini-file reading error.
void unreadableKey(const AnsiString& section, const AnsiString& key)
{
    AnsiString format = Cp932::fromUtf8("SECTION[%s]のKEY[%s]が読み込めません。");
    std::vector<char> text(format.size() + section.size() + key.size() + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), section.c_str(), key.c_str());
    MessageBox(Cp932::toUnicode(text.data()), sjis("INIファイル読み込みエラー"), MessageIcon::Error);
}

// The most sections and definitions one load takes: far beyond any
// listing form, well within memory.
constexpr int MaxSections = 100000;
constexpr int MaxDefinitions = 100000;

// True when the key holds a decimal number beyond the integer range, which
// the reader gives back as the default.
bool countTooLarge(const TIniFile& ini, const AnsiString& section, const AnsiString& key)
{
    AnsiString text = ini.ReadString(section, key, AnsiString());
    std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (digits == text.size())
        return false;
    for (std::size_t i = digits; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return ini.ReadInteger(section, key, -1) == -1 && ini.ReadInteger(section, key, 0) == 0;
}

} // namespace

TShuppinFields::TShuppinFields(IECtrl* browser)
    : Browser(browser)
{
}

TShuppinFields::~TShuppinFields() = default;

int TShuppinFields::KindOfTypeWord(const AnsiString& word)
{
    if (word == "TEXT")
        return KindText;
    if (word == "CHECK")
        return KindCheck;
    if (word == "COMBO")
        return KindCombo;
    if (word == "RADIO")
        return KindRadio;
    return KindOther;
}

int TShuppinFields::LoadDefinition()
{
    AnsiString folder;
    if (!SHGetSpecialFolderPath(CSIDL_APPDATA, folder)) {
        fatal("アプリケーションフォルダの取得に失敗しました。");
        return -1;
    }
    IniPath = folder + "/" + "Kiotu" + "/" + "FieldsDefine.ini";
    if (!TIniFile(IniPath).FileExists()) {
        fatal("FieldsDefine.iniがありません。");
        return -1;
    }
    // The reader itself treats an unreadable file (also a FIFO or a
    // folder) as empty; such a file must not pass for one without
    // definitions.
    if (!TIniFile(IniPath).Readable()) {
        fatal("フィールド定義ファイルのオープンに失敗しました。");
        return -1;
    }
    IniFile = std::make_unique<TIniFile>(IniPath);
    int result = loadFrom(*IniFile);
    IniFile.reset();
    return result;
}

int TShuppinFields::loadFrom(TIniFile& ini)
{
    Count = 0;
    StartPriceIndex = -1;
    BuyPriceIndex = -1;

    int sectionNum = ini.ReadInteger(SystemSection, "SECTION_NUM", -1);
    // Below -1 the count is as unusable as a missing one; above what the
    // program can hold (also beyond the integer range) likewise.
    if (sectionNum < 0 || sectionNum > MaxSections || countTooLarge(ini, SystemSection, "SECTION_NUM")) {
        unreadableKey(SystemSection, "SECTION_NUM");
        return -1;
    }

    SectionCounts.assign(sectionNum, 0);
    SectionCountsAllocated = 1;
    for (int n = 1; n <= sectionNum; ++n) {
        AnsiString section = numbered("SECTION", n);
        int num = ini.ReadInteger(section, "NUM", 0);
        // A negative count cannot size the definitions, nor one that takes
        // the definitions past what the program can hold; the file is wrong.
        if (num < 0 || num > MaxDefinitions - Count || countTooLarge(ini, section, "NUM")) {
            unreadableKey(section, "NUM");
            return -1;
        }
        SectionCounts[n - 1] = num;
        Count += num;
    }

    Definitions.assign(Count, fl());
    DefinitionsAllocated = 1;

    int positions[4] = { -1, -1, -1, -1 };
    if (!readCheckedText(ini, "SHOUHIN_TITLE", TitleName)
        || !readCheckedText(ini, "SHOUHIN_SETUMEI", DescriptionName)
        || !readCheckedInteger(ini, "KAISI_PRICE_SEC_POS", positions[0])
        || !readCheckedInteger(ini, "KAISI_PRICE_ITEM_POS", positions[1])
        || !readCheckedInteger(ini, "KIBOU_PRICE_SEC_POS", positions[2])
        || !readCheckedInteger(ini, "KIBOU_PRICE_ITEM_POS", positions[3])
        || !readCheckedInteger(ini, "BANK_NAME_NUM", BankNameNum)
        || !readCheckedInteger(ini, "SONOTA_KESSAI_NUM", SonotaKessaiNum)
        || !readCheckedInteger(ini, "BANK_DEFAULT_NUM", BankDefaultNum)
        || !readCheckedInteger(ini, "KESSAI_DEFAULT_NUM", KessaiDefaultNum))
        return -1;

    readDefinitions(ini, positions);
    return 0;
}

bool TShuppinFields::readCheckedInteger(TIniFile& ini, const char* key, int& into)
{
    into = ini.ReadInteger(SystemSection, key, -1);
    if (into != -1)
        return true;
    unreadableKey(SystemSection, key);
    return false;
}

bool TShuppinFields::readCheckedText(TIniFile& ini, const char* key, AnsiString& into)
{
    into = ini.ReadString(SystemSection, key, AnsiString());
    if (!into.empty())
        return true;
    unreadableKey(SystemSection, key);
    return false;
}

void TShuppinFields::readDefinitions(TIniFile& ini, const int pricePositions[4])
{
    int g = 0;
    for (int n = 1; n <= static_cast<int>(SectionCounts.size()); ++n) {
        AnsiString section = numbered("SECTION", n);
        for (int k = 1; k <= SectionCounts[n - 1]; ++k, ++g) {
            if (pricePositions[0] == n && pricePositions[1] == k)
                StartPriceIndex = g;
            else if (pricePositions[2] == n && pricePositions[3] == k)
                BuyPriceIndex = g;
            fl& definition = Definitions[g];
            definition.Name = ini.ReadString(section, numbered("NAME", k), AnsiString());
            definition.Kind = KindOfTypeWord(ini.ReadString(section, numbered("TYPE", k), AnsiString()));
            definition.Value = ini.ReadString(section, numbered("VALUE", k), AnsiString());
        }
    }
}

AnsiString TShuppinFields::GetFieldName(int n)
{
    if (n < 0 || n >= Count) {
        MessageBox(sjis("フィールド数を超えてしていされました。"), sjis("エラー"), MessageIcon::Error);
        return AnsiString();
    }
    return Definitions[n].Name;
}

int TShuppinFields::CheckIndexValues() const
{
    // A list or group index that is not a number would be written as
    // something else; the fill stops before it changes the page.
    for (const fl& definition : Definitions) {
        int index = 0;
        bool numbered = definition.Kind == KindCombo || definition.Kind == KindRadio;
        if (numbered && !definition.Name.empty() && !definition.Value.empty()
            && !ParseDecimalIndex(definition.Value, index)) {
            ShowMessage(sjis("フィールド定義[%1]の値[%2]が番号（0以上の整数）ではありません。\n"
                             "FieldsDefine.iniを確認して下さい。")
                            .arg(Cp932::toUnicode(definition.Name), Cp932::toUnicode(definition.Value)));
            return -1;
        }
    }
    return 0;
}

int TShuppinFields::SetFields(int mode)
{
    int form = findListingForm();
    if (form < 0) {
        ShowMessage(sjis("セットできるフォームが有りません"));
        return -1;
    }
    if (CheckIndexValues() == -1)
        return -1;

    // The auction sales mode: a space checks the focused radio button.
    SetForegroundWindow(BrowserWnd);
    Browser->FocusFormItem(form, "salesmode_auction");
    SendKey->SendKeys(" ", true);

    for (int i = 0; i < Count; ++i) {
        bool price = i == StartPriceIndex || i == BuyPriceIndex;
        if (price && (mode == 1 || PriceColumn != -1))
            continue;
        const fl& definition = Definitions[i];
        if (definition.Name.empty() || definition.Kind == KindOther || definition.Value.empty())
            continue;
        if (!Browser->ExistsByName(definition.Name.c_str()))
            continue;
        writeDefinition(form, definition);
    }

    // The closing date follows key strokes only: to the top of the list,
    // then down by the date's index.
    SetForegroundWindow(BrowserWnd);
    Browser->FocusFormItem(form, "ClosingDate");
    SendKey->SendKeys("{UP 8}", true);
    Sleep(200);
    SendKey->SendKeys("{DOWN " + std::to_string(DateDownPresses) + "}", true);
    Sleep(300);

    Browser->SetFormSelectedIndex(form, "ClosingTime", HourIndex);
    Sleep(200);
    return form;
}

int TShuppinFields::findListingForm()
{
    if (StartPriceIndex < 0 || StartPriceIndex >= Count)
        return -1;
    int found = Browser->GetElementsByTagName("form");
    // -99: the element set was not replaced and must not be read.
    if (found == -1 || found == -99)
        return -1;
    int forms = Browser->GetElementCount();
    const AnsiString& name = Definitions[StartPriceIndex].Name;
    for (int i = 0; i < forms; ++i)
        if (Browser->FormHasInput(i, name.c_str()))
            return i;
    return -1;
}

void TShuppinFields::writeDefinition(int form, const fl& definition)
{
    int index = 0;
    switch (definition.Kind) {
    case KindText:
        Browser->SetFormValue(form, definition.Name, definition.Value);
        break;
    case KindCheck:
        if (definition.Value == "ON")
            Browser->CheckFormItem(form, definition.Name);
        else if (definition.Value == "OFF")
            Browser->UncheckFormItem(form, definition.Name);
        break;
    case KindCombo:
        if (ParseDecimalIndex(definition.Value, index))
            Browser->SetFormSelectedIndex(form, definition.Name, index);
        break;
    case KindRadio:
        if (ParseDecimalIndex(definition.Value, index))
            Browser->CheckFormGroupItem(form, definition.Name, index);
        break;
    default:
        break;
    }
}
