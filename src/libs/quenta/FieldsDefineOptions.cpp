#include "libs/quenta/FieldsDefineOptions.h"

#include <algorithm>

#include "platform/vcl/Cp932.h"
#include "platform/vcl/IniFile.h"

namespace {

// The most sections, and definitions in all, that the dialog reads.
constexpr int MaxCount = 100000;

AnsiString numbered(const char* word, std::size_t n)
{
    return AnsiString(word) + std::to_string(n);
}

QString readText(const TIniFile& ini, const AnsiString& section, const AnsiString& key)
{
    return Cp932::toUnicode(ini.ReadString(section, key, AnsiString()));
}

// The file's form of a text: the reader trims spaces around a value and
// strips one pair of surrounding quotes, so a text that would lose either
// is written inside one more pair of quotes.
AnsiString stored(const QString& text)
{
    AnsiString bytes = Cp932::fromUnicode(text);
    if (bytes.empty())
        return bytes;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    bool quoted = bytes.size() >= 2 && bytes.front() == bytes.back()
        && (bytes.front() == '"' || bytes.front() == '\'');
    if (quoted || blank(bytes.front()) || blank(bytes.back()))
        return '"' + bytes + '"';
    return bytes;
}

// A key whose text stays the same is not written: the file keeps its own
// spelling of it (a missing key reads as empty and stays missing).
void writeIfChanged(TIniFile& ini, const AnsiString& section, const AnsiString& key, const QString& value,
    const QString& before)
{
    if (value != before)
        ini.WriteString(section, key, stored(value));
}

void deleteDefinition(TIniFile& ini, const AnsiString& section, std::size_t k)
{
    ini.DeleteKey(section, numbered("NAME", k));
    ini.DeleteKey(section, numbered("TYPE", k));
    ini.DeleteKey(section, numbered("VALUE", k));
}

} // namespace

const std::vector<const char*>& FieldsDefineOptions::SystemKeys()
{
    static const std::vector<const char*> keys = {
        "SHOUHIN_TITLE",
        "SHOUHIN_SETUMEI",
        "KAISI_PRICE_SEC_POS",
        "KAISI_PRICE_ITEM_POS",
        "KIBOU_PRICE_SEC_POS",
        "KIBOU_PRICE_ITEM_POS",
        "BANK_NAME_NUM",
        "SONOTA_KESSAI_NUM",
        "BANK_DEFAULT_NUM",
        "KESSAI_DEFAULT_NUM",
    };
    return keys;
}

FieldsDefineOptions FieldsDefineOptions::Read(const TIniFile& ini)
{
    FieldsDefineOptions options;
    for (const char* key : SystemKeys())
        options.system.push_back(readText(ini, "SYSTEM", key));
    // Counts are taken only as far as a listing form could ever use them,
    // so that a wrong count never makes the dialog run away.
    int sectionNum = std::min(ini.ReadInteger("SYSTEM", "SECTION_NUM", 0), MaxCount);
    int left = MaxCount;
    for (int n = 1; n <= sectionNum; ++n) {
        AnsiString section = numbered("SECTION", n);
        Section definitions;
        int num = std::min(ini.ReadInteger(section, "NUM", 0), left);
        left -= std::max(num, 0);
        for (int k = 1; k <= num; ++k)
            definitions.push_back({ readText(ini, section, numbered("NAME", k)),
                readText(ini, section, numbered("TYPE", k)), readText(ini, section, numbered("VALUE", k)) });
        options.sections.push_back(definitions);
    }
    return options;
}

void FieldsDefineOptions::WriteChanges(TIniFile& ini, const FieldsDefineOptions& before) const
{
    const std::vector<const char*>& keys = SystemKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        writeIfChanged(
            ini, "SYSTEM", keys[i], system[i], i < before.system.size() ? before.system[i] : QString());

    if (sections.size() != before.sections.size())
        ini.WriteInteger("SYSTEM", "SECTION_NUM", static_cast<int>(sections.size()));
    for (std::size_t n = 1; n <= sections.size(); ++n) {
        AnsiString section = numbered("SECTION", n);
        const Section& now = sections[n - 1];
        const Section empty;
        const Section& old = n <= before.sections.size() ? before.sections[n - 1] : empty;
        if (n > before.sections.size() || now.size() != old.size())
            ini.WriteInteger(section, "NUM", static_cast<int>(now.size()));
        for (std::size_t k = 1; k <= now.size(); ++k) {
            const Definition blank;
            const Definition& was = k <= old.size() ? old[k - 1] : blank;
            const Definition& is = now[k - 1];
            bool added = k > old.size();
            if (added || is.name != was.name)
                ini.WriteString(section, numbered("NAME", k), stored(is.name));
            if (added || is.type != was.type)
                ini.WriteString(section, numbered("TYPE", k), stored(is.type));
            if (added || is.value != was.value)
                ini.WriteString(section, numbered("VALUE", k), stored(is.value));
        }
        for (std::size_t k = now.size() + 1; k <= old.size(); ++k)
            deleteDefinition(ini, section, k);
    }
    for (std::size_t n = sections.size() + 1; n <= before.sections.size(); ++n) {
        AnsiString section = numbered("SECTION", n);
        ini.DeleteKey(section, "NUM");
        for (std::size_t k = 1; k <= before.sections[n - 1].size(); ++k)
            deleteDefinition(ini, section, k);
    }
}
