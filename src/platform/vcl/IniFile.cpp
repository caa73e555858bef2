#include "platform/vcl/IniFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/vcl/Cp932.h"

namespace {

std::string trim(const std::string& s)
{
    const char* ws = " \t\r";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool sameName(const std::string& a, const std::string& b)
{
    return Cp932::sameIgnoringCase(a, b);
}

// "[name]" → name; anything else → false.
bool sectionHeader(const std::string& line, std::string& name)
{
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    // A CP932 character's second byte may be ']'.
    size_t close = Cp932::findChar(t, ']', 1);
    if (close == std::string::npos)
        return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// "key=value" → key, value; comment and other lines → false.
bool keyLine(const std::string& line, std::string& key, std::string& value)
{
    std::string t = trim(line);
    if (t.empty() || t[0] == ';')
        return false;
    auto eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    // Profile calls strip one pair of surrounding quotes.
    if (value.size() >= 2
        && ((value.front() == '"' && value.back() == '"') || (value.front() == '\'' && value.back() == '\'')))
        value = value.substr(1, value.size() - 2);
    return true;
}

// Index range [begin, end) of a section's lines (after its header); begin
// is npos when the section is missing.
struct SectionRange {
    size_t header = std::string::npos;
    size_t end = 0;
};

SectionRange findSection(const std::vector<std::string>& lines, const std::string& section)
{
    SectionRange r;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!sectionHeader(lines[i], name))
            continue;
        if (r.header != std::string::npos) {
            r.end = i;
            return r;
        }
        if (sameName(name, section))
            r.header = i;
    }
    r.end = lines.size();
    return r;
}

} // namespace

TIniFile::TIniFile(const std::string& path)
    : m_path(path)
{
}

bool TIniFile::FileExists() const
{
    return access(m_path.c_str(), F_OK) == 0;
}

std::vector<std::string> TIniFile::loadLines() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_eol = "\r\n";
    m_finalEol = true;
    std::size_t first = text.find('\n');
    if (first != std::string::npos && (first == 0 || text[first - 1] != '\r'))
        m_eol = "\n";
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            m_finalEol = false;
            end = text.size();
        }
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

void TIniFile::storeLines(const std::vector<std::string>& lines) const
{
    // Written beside the file and renamed over it, so a failed write never
    // leaves half a file.
    std::string tmp = m_path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot write " + m_path);
        for (size_t i = 0; i < lines.size(); ++i) {
            out << lines[i];
            if (i + 1 < lines.size() || m_finalEol)
                out << m_eol;
        }
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            throw std::runtime_error("cannot write " + m_path);
        }
    }
    if (std::rename(tmp.c_str(), m_path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot write " + m_path);
    }
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const
{
    auto lines = loadLines();
    SectionRange r = findSection(lines, section);
    if (r.header == std::string::npos)
        return def;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        std::string k, v;
        if (keyLine(lines[i], k, v) && sameName(k, key))
            return v;
    }
    return def;
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& key, int def) const
{
    std::string v = ReadString(section, key, std::string());
    if (v.empty())
        return def;
    try {
        size_t used = 0;
        int base = (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) ? 16 : 10;
        long n = std::stol(v, &used, base);
        if (used != v.size() || n < INT32_MIN || n > INT32_MAX)
            return def;
        return static_cast<int>(n);
    } catch (const std::exception&) {
        return def;
    }
}

QString TIniFile::ReadUnicode(const AnsiString& section, const AnsiString& key, const QString& def) const
{
    if (!ValueExists(section, key))
        return def;
    return Cp932::toUnicode(ReadString(section, key, std::string()));
}

bool TIniFile::SectionExists(const AnsiString& section) const
{
    return findSection(loadLines(), section).header != std::string::npos;
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& key) const
{
    auto lines = loadLines();
    SectionRange r = findSection(lines, section);
    if (r.header == std::string::npos)
        return false;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        std::string k, v;
        if (keyLine(lines[i], k, v) && sameName(k, key))
            return true;
    }
    return false;
}

std::vector<AnsiString> TIniFile::ReadSectionValues(const AnsiString& section) const
{
    std::vector<AnsiString> out;
    auto lines = loadLines();
    SectionRange r = findSection(lines, section);
    if (r.header == std::string::npos)
        return out;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        std::string k, v;
        if (keyLine(lines[i], k, v))
            out.push_back(k + "=" + v);
    }
    return out;
}

std::vector<AnsiString> TIniFile::ReadSection(const AnsiString& section) const
{
    std::vector<AnsiString> out;
    for (const auto& line : ReadSectionValues(section))
        out.push_back(line.substr(0, line.find('=')));
    return out;
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value)
{
    auto lines = loadLines();
    SectionRange r = findSection(lines, section);
    std::string newLine = key + "=" + value;
    if (r.header == std::string::npos) {
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.push_back(std::string());
        lines.push_back("[" + section + "]");
        lines.push_back(newLine);
        storeLines(lines);
        return;
    }
    size_t insertAt = r.header + 1;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        std::string k, v;
        if (keyLine(lines[i], k, v)) {
            if (sameName(k, key)) {
                lines[i] = newLine;
                storeLines(lines);
                return;
            }
            insertAt = i + 1;
        }
    }
    lines.insert(lines.begin() + static_cast<long>(insertAt), newLine);
    storeLines(lines);
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& key)
{
    auto lines = loadLines();
    SectionRange r = findSection(lines, section);
    if (r.header == std::string::npos)
        return;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        std::string k, v;
        if (keyLine(lines[i], k, v) && sameName(k, key)) {
            lines.erase(lines.begin() + static_cast<long>(i));
            storeLines(lines);
            return;
        }
    }
}

void TIniFile::EraseSection(const AnsiString& section)
{
    auto lines = loadLines();
    SectionRange r = findSection(lines, section);
    if (r.header == std::string::npos)
        return;
    lines.erase(lines.begin() + static_cast<long>(r.header), lines.begin() + static_cast<long>(r.end));
    storeLines(lines);
}
