#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/ole/Variant.h"

// The automation servers the program may create or attach to, by ProgID
// ("InternetExplorer.Application", "Shell.Application", "Excel.Application").
// The program registers the real servers at start; unit tests register
// fakes. ProgIDs compare without regard to case.
class OleServerRegistry {
public:
    using Factory = std::function<Variant()>;

    // The registry the program's CreateOleObject / GetActiveOleObject use.
    static OleServerRegistry& instance();

    // `create` makes a new server object; `active` gives the running one or
    // an empty Variant when none runs (either may be left empty).
    void registerServer(const std::string& progId, Factory create, Factory active = {});
    void unregisterServer(const std::string& progId);
    void clear();

    Variant create(const std::string& progId) const;
    Variant active(const std::string& progId) const;

private:
    struct Entry {
        Factory create;
        Factory active;
    };
    static std::string key(const std::string& progId);

    std::map<std::string, Entry> m_servers;
};

// The class library's calls: raise EOleSysError when no such server is
// registered (invalid class string) or, for GetActiveOleObject, none runs.
Variant CreateOleObject(const std::string& progId);
Variant GetActiveOleObject(const std::string& progId);
