/*
 * Keeps a registry of keys and typed values in memory, loaded once from a text file of [path]
 * sections and "name"=value lines, and rewrites the whole file after each change. Every public
 * call first turns its key argument into a full path through fullPath, which depends on the root
 * and current key set by SetRootKey, OpenKey and CloseKey. Value calls act on the current key, so
 * OpenKey must succeed before them. Changes copy m_keys first and put the copy back when store
 * fails, so memory matches the file; a failed load makes the first store move the old file aside.
 */
#include "platform/vcl/TRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/vcl/Cp932.h"
#include "platform/vcl/FileReplacement.h"

namespace {

// Key and value names all go through this one comparison, so lookup, matching and replacing agree
// on case.
bool sameName(const AnsiString& a, const AnsiString& b)
{
    return Cp932::sameIgnoringCase(a, b);
}

// True when `key` is `path` or lies below it.
bool atOrBelow(const AnsiString& key, const AnsiString& path)
{
    if (sameName(key, path))
        return true;
    // Only a separator exactly at path.size() can make key a child of path: key "A\B\C" with path
    // "A\B" cuts at 3 and compares "A\B", while "A\BC" has no separator there and is not below it.
    for (std::size_t cut = Cp932::findChar(key, '\\'); cut != AnsiString::npos && cut <= path.size();
         cut = Cp932::findChar(key, '\\', cut + 1)) {
        if (cut == path.size())
            return sameName(key.substr(0, cut), path);
    }
    return false;
}

// An unknown root gives nullptr, which fullPath turns into "", so every call on such a root fails.
const char* rootName(HKEY root)
{
    switch (root) {
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    default:
        return nullptr;
    }
}

// "a\\\\b\\" → "a\\b": empty parts dropped.
AnsiString normalised(const AnsiString& path)
{
    AnsiString out;
    std::size_t begin = 0;
    // The "<=" lets the part after the final separator be taken; an empty path returns "".
    while (begin <= path.size()) {
        std::size_t end = Cp932::findChar(path, '\\', begin);
        if (end == AnsiString::npos)
            end = path.size();
        if (end > begin) {
            if (!out.empty())
                out += '\\';
            out.append(path, begin, end - begin);
        }
        begin = end + 1;
    }
    return out;
}

// Quoted text with \" and \\ escaped.
AnsiString quoted(const AnsiString& text)
{
    // For example a"b\c becomes "a\"b\\c", which unquote reads back unchanged.
    AnsiString out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Reads a quoted text starting at line[pos]; pos ends after the closing
// quote. False when the quote is not closed.
bool unquote(const std::string& line, std::size_t& pos, AnsiString& text)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        // A backslash keeps the next character as it is; a lone backslash at the end is kept as
        // text, and the missing closing quote then makes the read fail.
        if (c == '\\' && pos + 1 < line.size()) {
            text += line[++pos];
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            text += c;
        }
    }
    return false;
}

// "dword:" followed by exactly eight hex digits.
bool parseDword(const std::string& text, int& value)
{
    // 14 is "dword:" plus eight digits, so shorter or longer forms are refused rather than cut.
    if (text.size() != 14 || text.compare(0, 6, "dword:") != 0)
        return false;
    unsigned long bits = 0;
    for (std::size_t i = 6; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                         : -1;
        if (digit < 0)
            return false;
        bits = bits * 16 + unsigned(digit);
    }
    // The 32 bits are taken as signed, so fffffff6 reads as -10.
    value = static_cast<int>(static_cast<std::uint32_t>(bits));
    return true;
}

std::string dwordText(int value)
{
    char buffer[16];
    std::snprintf(
        buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return buffer;
}

std::string configHome()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A value that is not an absolute path, an empty one included, is ignored in favour of
    // ~/.config.
    if (!config.startsWith(QLatin1Char('/')))
        config = QDir::homePath() + QStringLiteral("/.config");
    // encodeName gives the path in the local file-name encoding that stat and ifstream take.
    return QFile::encodeName(config).toStdString();
}

} // namespace

TRegistry::TRegistry()
    : m_path(DefaultStorePath())
{
    // Positions stored by earlier versions, inside the data folder, are
    // read until the first change is stored in the store's own place.
    struct stat info { };
    std::string earlier = configHome() + "/Kiotu/registry.ini";
    // The other file is read only when the default file is plainly absent and the other exists;
    // the path then points back at the default and m_moveAside is cleared, so the first store
    // writes a new default file and leaves the one read where it is.
    if (::stat(m_path.c_str(), &info) != 0 && errno == ENOENT && ::stat(earlier.c_str(), &info) == 0) {
        m_path = earlier;
        load();
        m_path = DefaultStorePath();
        m_moveAside = false;
        return;
    }
    load();
}

TRegistry::TRegistry(const std::string& storePath)
    : m_path(storePath)
{
    load();
}

std::string TRegistry::DefaultStorePath()
{
    // A place of its own, as the system's registry is: never the program's
    // data folder, which only the user makes.
    return configHome() + "/Kiotu-registry/registry.ini";
}

void TRegistry::load()
{
    m_keys.clear();
    m_loadError.clear();
    struct stat info { };
    // A missing file is no error: the registry then starts empty.
    const bool present = ::stat(m_path.c_str(), &info) == 0;
    std::ifstream in;
    // A directory or other non-regular file is reported as EISDIR instead of being opened.
    if (present && !S_ISREG(info.st_mode))
        errno = EISDIR;
    else
        in.open(m_path, std::ios::binary);
    if (!in.is_open()) {
        // Any failure but plain absence is recorded; m_moveAside is set only when the file is
        // there, since otherwise there is nothing to move.
        if (present || errno != ENOENT) {
            m_loadError = "cannot read the registry file " + m_path + ": " + std::strerror(errno);
            m_moveAside = present;
        }
    } else {
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Lines may end in CRLF, as store writes them, or in LF alone.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == ';')
                continue;
            // Requiring size > 2 refuses "[]", which then fails as a value line and marks the file
            // damaged; section paths are normalised so fullPath's paths match them.
            if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
                m_keys.push_back(Key { normalised(line.substr(1, line.size() - 2)), {} });
                continue;
            }
            std::size_t pos = 0;
            AnsiString name;
            Value value;
            // A value line needs a section before it and a quoted name followed at once by '='; no
            // spaces are allowed around the '='.
            bool ok = !m_keys.empty() && unquote(line, pos, name) && pos < line.size() && line[pos] == '=';
            if (ok) {
                std::string data = line.substr(pos + 1);
                std::size_t dataPos = 0;
                // A dword is tried first; otherwise the data must be one quoted text filling the
                // rest of the line.
                if (parseDword(data, value.integer)) {
                    value.type = TRegDataType::rdInteger;
                } else if (unquote(data, dataPos, value.text) && dataPos == data.size()) {
                    value.type = TRegDataType::rdString;
                } else {
                    ok = false;
                }
            }
            if (!ok) {
                m_loadError = "the registry file " + m_path + " is damaged at line " + std::to_string(number);
                break;
            }
            m_keys.back().values.emplace_back(name, value);
        }
        // One bad line discards everything read before it, so the registry holds either the whole
        // file or nothing.
        if (!m_loadError.empty()) {
            m_keys.clear();
            m_moveAside = true;
        }
    }
    if (!m_loadError.empty())
        qWarning("Kiotu: %s; it reads as empty", m_loadError.c_str());
}

void TRegistry::store()
{
    QString path = QFile::decodeName(QByteArray::fromStdString(m_path));
    // The folder is made first, since the default store's folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (m_moveAside) {
        QString aside = path + QStringLiteral(".broken");
        // Any earlier .broken file is removed so the rename can take its name.
        QFile::remove(aside);
        if (QFile::exists(path) && !QFile::rename(path, aside))
            throw ERegistryException("cannot move the damaged registry file " + m_path + " aside");
        m_moveAside = false;
    }
    // The whole file is built in memory and handed to FileReplacement::Replace in one go; its
    // error text goes into the exception.
    std::ostringstream out;
    for (const Key& key : m_keys) {
        out << '[' << key.path << "]\r\n";
        for (const auto& [name, value] : key.values) {
            out << quoted(name) << '='
                << (value.type == TRegDataType::rdInteger ? dwordText(value.integer) : quoted(value.text))
                << "\r\n";
        }
    }
    std::string error;
    if (!FileReplacement::Replace(m_path, out.str(), error))
        throw ERegistryException("cannot write the registry file: " + error);
}

// The calls that report a failed write by their result: the keys go back
// to what they were before the change and the reason goes to the log.
bool TRegistry::storeOrUndo(std::vector<Key> before)
{
    try {
        store();
    } catch (const ERegistryException& e) {
        // Restoring the keys copied before the change keeps memory equal to the file that stayed
        // as it was.
        m_keys = std::move(before);
        qWarning("Kiotu: %s", e.what());
        return false;
    }
    return true;
}

void TRegistry::SetRootKey(HKEY root)
{
    // The current key belonged to the old root, so it is closed.
    m_root = root;
    CloseKey();
}

AnsiString TRegistry::fullPath(const AnsiString& key) const
{
    const char* root = rootName(m_root);
    if (!root)
        return AnsiString();
    // For example with "Software\X" open, "Y" gives "HKEY_CURRENT_USER\Software\X\Y" and "\Y"
    // gives "HKEY_CURRENT_USER\Y".
    AnsiString relative = !key.empty() && key[0] == '\\' ? normalised(key)
        : m_open                                         ? normalised(m_current + '\\' + key)
                                                         : normalised(key);
    return relative.empty() ? AnsiString(root) : AnsiString(root) + '\\' + relative;
}

TRegistry::Key* TRegistry::findKey(const AnsiString& path)
{
    for (Key& key : m_keys) {
        if (sameName(key.path, path))
            return &key;
    }
    return nullptr;
}

const TRegistry::Key* TRegistry::findKey(const AnsiString& path) const
{
    // Shares the search with the non-const overload; the result is only handed out as a const
    // pointer.
    return const_cast<TRegistry*>(this)->findKey(path);
}

bool TRegistry::KeyExists(const AnsiString& key) const
{
    AnsiString path = fullPath(key);
    if (path.empty())
        return false;
    // A path with no separator is the root alone.
    if (Cp932::findChar(path, '\\') == AnsiString::npos)
        return true; // a root always exists
    // A key also exists when only keys below it were stored.
    for (const Key& k : m_keys) {
        if (atOrBelow(k.path, path))
            return true;
    }
    return false;
}

bool TRegistry::CreateKey(const AnsiString& key)
{
    AnsiString path = fullPath(key);
    if (path.empty())
        return false;
    if (findKey(path))
        return true;
    // The keys above it are created too, each with its own section.
    std::vector<Key> before = m_keys;
    // Each later separator ends an ancestor below the root, and when none is left substr takes the
    // whole path: "HKEY_CURRENT_USER\A\B" adds "…\A" and "…\A\B" where missing. The root never
    // gets a section.
    std::size_t cut = Cp932::findChar(path, '\\');
    while (cut != AnsiString::npos) {
        cut = Cp932::findChar(path, '\\', cut + 1);
        AnsiString part = path.substr(0, cut);
        if (!findKey(part))
            m_keys.push_back(Key { part, {} });
    }
    return storeOrUndo(std::move(before));
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate)
{
    AnsiString path = fullPath(key);
    if (path.empty())
        return false;
    if (!findKey(path)) {
        // A key that holds only other keys exists without a section.
        if (!canCreate && !KeyExists(key))
            return false;
        if (canCreate && !CreateKey(key))
            return false;
    }
    std::size_t cut = Cp932::findChar(path, '\\');
    // m_current holds the path without the root, so fullPath can prefix whichever root is set.
    m_current = cut == AnsiString::npos ? AnsiString() : path.substr(cut + 1);
    m_open = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_current.clear();
    m_open = false;
}

bool TRegistry::DeleteKey(const AnsiString& key)
{
    AnsiString path = fullPath(key);
    // The root itself is never deleted, and a key that does not exist gives false without a store.
    if (path.empty() || Cp932::findChar(path, '\\') == AnsiString::npos || !KeyExists(key))
        return false;
    std::vector<Key> kept;
    for (const Key& k : m_keys) {
        if (!atOrBelow(k.path, path))
            kept.push_back(k);
    }
    // After the swap, kept holds the old keys, which storeOrUndo puts back if the write fails.
    std::swap(m_keys, kept);
    return storeOrUndo(std::move(kept));
}

const TRegistry::Value* TRegistry::findValue(const AnsiString& name) const
{
    if (!m_open)
        return nullptr;
    // The leading separator makes fullPath take m_current from the root instead of joining it to
    // itself.
    const Key* key = findKey(fullPath("\\" + m_current));
    if (!key)
        return nullptr;
    for (const auto& [n, value] : key->values) {
        if (sameName(n, name))
            return &value;
    }
    return nullptr;
}

bool TRegistry::ValueExists(const AnsiString& name) const
{
    return findValue(name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const AnsiString& name) const
{
    const Value* value = findValue(name);
    return value ? value->type : TRegDataType::rdUnknown;
}

int TRegistry::ReadInteger(const AnsiString& name) const
{
    const Value* value = findValue(name);
    // A missing value throws here, whereas ReadString returns "" for one.
    if (!value || value->type != TRegDataType::rdInteger)
        throw ERegistryException("invalid data type for '" + name + "'");
    return value->integer;
}

AnsiString TRegistry::ReadString(const AnsiString& name) const
{
    const Value* value = findValue(name);
    if (!value)
        return AnsiString();
    if (value->type != TRegDataType::rdString)
        throw ERegistryException("invalid data type for '" + name + "'");
    return value->text;
}

TRegistry::Key& TRegistry::currentKeyForWrite()
{
    if (!m_open)
        throw ERegistryException("no key is open");
    AnsiString path = fullPath("\\" + m_current);
    // A key that existed only through keys below it gets its own section on the first write into
    // it.
    if (Key* key = findKey(path))
        return *key;
    m_keys.push_back(Key { path, {} });
    return m_keys.back();
}

void TRegistry::setValue(const AnsiString& name, const Value& value)
{
    // Copied before currentKeyForWrite, which may add a section, so a failed store undoes that
    // too.
    std::vector<Key> before = m_keys;
    Key& key = currentKeyForWrite();
    bool replaced = false;
    for (auto& [n, v] : key.values) {
        // A replaced value keeps its name's first spelling and its position; only a new name is
        // appended.
        if (sameName(n, name)) {
            v = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        key.values.emplace_back(name, value);
    try {
        store();
    } catch (...) {
        m_keys = std::move(before); // a failed write leaves the old values
        // Unlike storeOrUndo, the exception is rethrown, so writes report failure by throwing.
        throw;
    }
}

void TRegistry::WriteInteger(const AnsiString& name, int value)
{
    Value v;
    v.type = TRegDataType::rdInteger;
    v.integer = value;
    setValue(name, v);
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value)
{
    Value v;
    v.type = TRegDataType::rdString;
    v.text = value;
    setValue(name, v);
}

bool TRegistry::DeleteValue(const AnsiString& name)
{
    if (!m_open)
        return false;
    Key* key = findKey(fullPath("\\" + m_current));
    if (!key)
        return false;
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
        if (sameName(it->first, name)) {
            // Copied only once a match is found, so a missing name returns false without a store.
            std::vector<Key> before = m_keys;
            key->values.erase(it);
            return storeOrUndo(std::move(before));
        }
    }
    return false;
}
