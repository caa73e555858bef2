/*
 * Implements TIniFile over a cached parse. parsed() reopens the file on every call, compares a
 * stamp of device, inode, size and modification time, and parses again only when it differs. A
 * parse splits the text into lines without their endings and maps the first section of each folded
 * name to its header line, its end and the first line of each key. Reads find lines through this
 * map and take the key line apart again. Writes copy the line vector, change one range and store
 * the whole text through FileReplacement, after which the cache is dropped.
 */
#include "platform/vcl/IniFile.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vcl/Cp932.h"
#include "platform/vcl/FileReplacement.h"

namespace {

std::string trim(const std::string& s)
{
    // Only space, tab and CR are stripped; an all-blank line gives an empty string.
    const char* ws = " \t\r";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// "[name]" → name; anything else → false.
bool sectionHeader(const std::string& line, std::string& name)
{
    std::string t = trim(line);
    // A header needs '[' and at least one more byte; text after the first ']' is ignored, so "[a]
    // x" names section a.
    if (t.size() < 2 || t.front() != '[')
        return false;
    // A CP932 character's second byte may be ']'.
    size_t close = Cp932::findChar(t, ']', 1);
    if (close == std::string::npos)
        return false;
    // "[ Main ]" gives "Main"; "[]" gives an empty name.
    name = trim(t.substr(1, close - 1));
    return true;
}

// "key=value" → key, value; comment and other lines → false.
bool keyLine(const std::string& line, std::string& key, std::string& value)
{
    std::string t = trim(line);
    // Only a leading ';' makes a comment; a ';' later in the line stays part of the value.
    if (t.empty() || t[0] == ';')
        return false;
    // The first '=' splits the line, so "a=b=c" gives key a and value b=c.
    auto eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    // Quotes are stripped after trimming, so spaces inside them survive: "k = ' x '" gives " x ".
    value = trim(t.substr(eq + 1));
    // Profile calls strip one pair of surrounding quotes.
    if (value.size() >= 2
        && ((value.front() == '"' && value.back() == '"') || (value.front() == '\'' && value.back() == '\'')))
        value = value.substr(1, value.size() - 2);
    return true;
}

// Section and key names as they compare: ASCII letters in lower case,
// double-byte characters as they are.
std::string folded(const std::string& name)
{
    std::string out = name;
    // A lead byte skips the byte after it, whose value may lie in 'A'-'Z' and must not be lowered;
    // a lead byte at the very end is left as it is.
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (Cp932::isLeadByte(c) && i + 1 < out.size())
            ++i;
        else if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

// What identifies one version of a file on disk.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    // -1 never equals the size of a real file.
    off_t size = -1;
    struct timespec modified { };
    bool operator==(const Stamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Opens path for reading without ever waiting on it (a FIFO with no
// writer would block an ordinary open); -1 unless it is a regular file.
int openRegular(const std::string& path, Stamp* stamp)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting; it does not change reads from a regular
    // file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info { };
    // The descriptor itself is checked, so the file tested is the one that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (stamp) {
        stamp->device = info.st_dev;
        stamp->inode = info.st_ino;
        stamp->size = info.st_size;
        stamp->modified = info.st_mtim;
    }
    return fd;
}

bool readAll(int fd, std::string& text)
{
    // Reads in 64 KiB chunks until end of file; EINTR retries, and any other error returns false
    // with text partly filled.
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

// One parse of the file: its lines and where each section and key is.
struct TIniFile::Parsed {
    struct Section {
        // header is the line of "[name]"; end is one past the section's last line, the next header
        // or the line count.
        std::size_t header = 0;
        std::size_t end = 0;
        // The first line of each key name (folded).
        std::unordered_map<std::string, std::size_t> keys;
    };

    Stamp stamp;
    // False until a read saw the whole file; parsed() reuses the lines only while it is true.
    bool loaded = false;
    std::vector<std::string> lines;
    // The line ending of the file and whether its last line ended with one:
    // a write gives them back unchanged.
    std::string eol = "\r\n";
    bool finalEol = true;
    // The first section of each name (folded); later ones of the same name
    // are not read, as the profile calls do.
    std::unordered_map<std::string, Section> sections;

    void parse(const std::string& text);
    const Section* section(const std::string& name) const
    {
        auto it = sections.find(folded(name));
        return it == sections.end() ? nullptr : &it->second;
    }
};

void TIniFile::Parsed::parse(const std::string& text)
{
    // Everything is reset so that nothing from an earlier parse remains.
    lines.clear();
    sections.clear();
    eol = "\r\n";
    finalEol = true;
    // The first newline decides the ending for the whole file: "a\r\nb\n" is written back with
    // CRLF, "a\nb\r\n" with LF; text without any newline keeps CRLF.
    std::size_t first = text.find('\n');
    if (first != std::string::npos && (first == 0 || text[first - 1] != '\r'))
        eol = "\n";
    std::size_t begin = 0;
    // Text ending in "\n" gives no empty last line; "a" gives one line with finalEol false; empty
    // text gives no lines and keeps finalEol true.
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            finalEol = false;
            end = text.size();
        }
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    Section* current = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name, key, value;
        if (sectionHeader(lines[i], name)) {
            // A new header ends the section before it.
            if (current)
                current->end = i;
            // A repeated section name leaves current null, so its keys are not recorded, and the
            // first section ends at the repeated header.
            auto [it, added] = sections.try_emplace(folded(name));
            current = added ? &it->second : nullptr;
            if (current)
                current->header = i;
        } else if (current && keyLine(lines[i], key, value)) {
            // try_emplace keeps the first line of a duplicate key; key lines before any header are
            // never recorded.
            current->keys.try_emplace(folded(key), i);
        }
    }
    if (current)
        current->end = lines.size();
}

TIniFile::TIniFile(const std::string& path)
    : m_path(path)
{
}

TIniFile::~TIniFile() = default;

bool TIniFile::FileExists() const
{
    // True for any kind of entry, a folder or FIFO included, unlike Readable().
    return access(m_path.c_str(), F_OK) == 0;
}

bool TIniFile::Readable() const
{
    int fd = openRegular(m_path, nullptr);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

const TIniFile::Parsed& TIniFile::parsed() const
{
    if (!m_parsed)
        m_parsed = std::make_unique<Parsed>();
    Parsed& file = *m_parsed;
    Stamp stamp;
    int fd = openRegular(m_path, &stamp);
    // A path that cannot be opened, or is not a regular file, resets the cache to an empty file:
    // reads give defaults and a write starts the file afresh.
    if (fd < 0) {
        file = Parsed();
        return file;
    }
    if (file.loaded && file.stamp == stamp) {
        ::close(fd);
        return file;
    }
    std::string text;
    bool ok = readAll(fd, text);
    ::close(fd);
    // A failed read is parsed as empty text.
    if (!ok)
        text.clear();
    file.parse(text);
    file.stamp = stamp;
    // A file changed within the stamp's resolution could look unchanged:
    // only a read that saw its whole size is kept.
    file.loaded = ok && static_cast<off_t>(text.size()) == stamp.size;
    return file;
}

void TIniFile::storeLines(const Parsed& file, const std::vector<std::string>& lines)
{
    // Lines are joined with the file's own ending; the last one gets it only when the file had it,
    // and a new file gets CRLF after each line.
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || file.finalEol)
            text += file.eol;
    }
    std::string error;
    bool ok = FileReplacement::Replace(m_path, text, error);
    // Dropped even on success, so the next read parses what is now on disk; a failed write leaves
    // the old file, which is parsed again.
    m_parsed.reset();
    if (!ok)
        throw std::runtime_error(error);
}

std::size_t TIniFile::keyLineIndex(const Parsed& file, const AnsiString& section, const AnsiString& key) const
{
    const Parsed::Section* s = file.section(section);
    if (!s)
        return std::string::npos;
    auto it = s->keys.find(folded(key));
    return it == s->keys.end() ? std::string::npos : it->second;
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const
{
    const Parsed& file = parsed();
    std::size_t line = keyLineIndex(file, section, key);
    std::string k, v;
    // The key line is parsed again to get its value; a missing section or key gives def.
    if (line == std::string::npos || !keyLine(file.lines[line], k, v))
        return def;
    return v;
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& key, int def) const
{
    std::string v = ReadString(section, key, std::string());
    if (v.empty())
        return def;
    try {
        size_t used = 0;
        // A "0x" or "0X" prefix with at least one more byte selects hex, so "0x1F" gives 31; "0x"
        // alone is read in base 10, stops at 'x' and gives def.
        int base = (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) ? 16 : 10;
        long n = std::stol(v, &used, base);
        // Trailing bytes ("12ab") or values outside the 32-bit range give def; stol throws when
        // there are no digits or the value overflows long, which is caught below.
        if (used != v.size() || n < INT32_MIN || n > INT32_MAX)
            return def;
        return static_cast<int>(n);
    } catch (const std::exception&) {
        return def;
    }
}

QString TIniFile::ReadUnicode(const AnsiString& section, const AnsiString& key, const QString& def) const
{
    // Checked first because ReadString's empty default could not tell an empty value from a
    // missing key; an existing empty value reads as "".
    if (!ValueExists(section, key))
        return def;
    return Cp932::toUnicode(ReadString(section, key, std::string()));
}

bool TIniFile::SectionExists(const AnsiString& section) const
{
    return parsed().section(section) != nullptr;
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& key) const
{
    return keyLineIndex(parsed(), section, key) != std::string::npos;
}

std::vector<AnsiString> TIniFile::ReadSectionValues(const AnsiString& section) const
{
    std::vector<AnsiString> out;
    const Parsed& file = parsed();
    const Parsed::Section* s = file.section(section);
    if (!s)
        return out;
    // Comments and lines without '=' are skipped; each line is rebuilt from its trimmed, unquoted
    // parts, so "a = 'b'" comes out as "a=b".
    for (size_t i = s->header + 1; i < s->end; ++i) {
        std::string k, v;
        if (keyLine(file.lines[i], k, v))
            out.push_back(k + "=" + v);
    }
    return out;
}

std::vector<AnsiString> TIniFile::ReadSection(const AnsiString& section) const
{
    std::vector<AnsiString> out;
    // The name is everything before the first '='.
    for (const auto& line : ReadSectionValues(section))
        out.push_back(line.substr(0, line.find('=')));
    return out;
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value)
{
    const Parsed& file = parsed();
    // A copy, so the cache stays untouched until storeLines replaces the file.
    std::vector<std::string> lines = file.lines;
    std::string newLine = key + "=" + value;
    const Parsed::Section* s = file.section(section);
    // A missing section is appended at the end, after one blank line unless the last line is
    // already blank; section and key are written as given, not folded.
    if (!s) {
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.push_back(std::string());
        lines.push_back("[" + section + "]");
        lines.push_back(newLine);
        storeLines(file, lines);
        return;
    }
    std::size_t at = keyLineIndex(file, section, key);
    // Only the first line of a duplicate key is replaced; later ones stay.
    if (at != std::string::npos) {
        lines[at] = newLine;
        storeLines(file, lines);
        return;
    }
    // After the section's last key line.
    size_t insertAt = s->header + 1;
    // The scan starts below the header, so a section without keys gets the new key first; with a
    // header at 3, keys at 4 and 5 and a blank line at 6, the key goes in at 6.
    for (size_t i = s->header + 1; i < s->end; ++i) {
        std::string k, v;
        if (keyLine(lines[i], k, v))
            insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<long>(insertAt), newLine);
    storeLines(file, lines);
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& key)
{
    const Parsed& file = parsed();
    // Only the first line of the key is removed, so a later duplicate becomes the one that is
    // read.
    std::size_t at = keyLineIndex(file, section, key);
    if (at == std::string::npos)
        return;
    std::vector<std::string> lines = file.lines;
    lines.erase(lines.begin() + static_cast<long>(at));
    storeLines(file, lines);
}

void TIniFile::EraseSection(const AnsiString& section)
{
    const Parsed& file = parsed();
    const Parsed::Section* s = file.section(section);
    if (!s)
        return;
    std::vector<std::string> lines = file.lines;
    // Removes the header up to end, with its comments and blank lines; a later section of the same
    // name then becomes the one that is read.
    lines.erase(lines.begin() + static_cast<long>(s->header), lines.begin() + static_cast<long>(s->end));
    storeLines(file, lines);
}
