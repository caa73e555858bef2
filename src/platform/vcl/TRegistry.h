#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/AnsiString.h"

// The registry's root keys the program uses.
using HKEY = unsigned long;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001UL;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002UL;

// Raised by reads of a value that is missing or of another type, and by
// writes that cannot be stored.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TRegDataType {
    rdUnknown,
    rdString,
    rdInteger,
};

// The class library's registry object over a registry kept in one file
// (default: $XDG_CONFIG_HOME/Kiotu-registry/registry.ini; CP932 text):
//
//   [HKEY_CURRENT_USER\Software\Kiotu\WindowPos\Kiotu]
//   "Top"=dword:fffffff6
//   "Caption"="text"
//
// Key and value names compare without regard to ASCII case. Key paths are
// separated by '\'; a path starting with '\' is taken from the root,
// otherwise from the current key. Every change is stored at once, written
// beside the file and renamed over it.
//
// A file that cannot be read or parsed reads as an empty registry; the
// reason is given by LoadError() (and logged). The first change then moves
// the old file aside to "<file>.broken" and begins a new one, so nothing
// the user might want back is overwritten.
class TRegistry {
public:
    TRegistry();
    explicit TRegistry(const std::string& storePath);

    HKEY RootKey() const { return m_root; }
    // Also closes the current key.
    void SetRootKey(HKEY root);

    // Makes `key` the current key; creates it (and the keys above it) when
    // missing and canCreate. False when it is missing and not created, or
    // could not be stored.
    bool OpenKey(const AnsiString& key, bool canCreate);
    void CloseKey();
    // The current key's path below the root ("" when none is open).
    const AnsiString& CurrentPath() const { return m_current; }

    bool KeyExists(const AnsiString& key) const;
    bool CreateKey(const AnsiString& key);
    bool DeleteKey(const AnsiString& key);

    // Values of the current key.
    bool ValueExists(const AnsiString& name) const;
    TRegDataType GetDataType(const AnsiString& name) const;
    int ReadInteger(const AnsiString& name) const;
    AnsiString ReadString(const AnsiString& name) const;
    void WriteInteger(const AnsiString& name, int value);
    void WriteString(const AnsiString& name, const AnsiString& value);
    bool DeleteValue(const AnsiString& name);

    const std::string& StorePath() const { return m_path; }
    // Why the file could not be read; "" when it was read (or was absent).
    const std::string& LoadError() const { return m_loadError; }

    // The default store's path.
    static std::string DefaultStorePath();

    struct Value {
        TRegDataType type = TRegDataType::rdUnknown;
        AnsiString text;
        int integer = 0;
    };
    // One key: its path from the top ("HKEY_CURRENT_USER\\Software") and
    // its values in the order written.
    struct Key {
        AnsiString path;
        std::vector<std::pair<AnsiString, Value>> values;
    };

private:
    void load();
    void store();
    bool storeOrUndo(std::vector<Key> before);
    AnsiString fullPath(const AnsiString& key) const;
    Key* findKey(const AnsiString& fullPath);
    const Key* findKey(const AnsiString& fullPath) const;
    const Value* findValue(const AnsiString& name) const;
    Key& currentKeyForWrite();
    void setValue(const AnsiString& name, const Value& value);

    std::string m_path;
    std::string m_loadError;
    bool m_moveAside = false;
    HKEY m_root = HKEY_CURRENT_USER;
    AnsiString m_current;
    bool m_open = false;
    std::vector<Key> m_keys;
};
