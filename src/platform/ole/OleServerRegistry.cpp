/*
 * Keeps one process-wide table of automation server factories keyed by lower-cased ProgID, which
 * CreateOleObject and GetActiveOleObject consult. Registering a ProgID again replaces its entry.
 */
#include "platform/ole/OleServerRegistry.h"

#include <algorithm>
#include <cctype>

#include "platform/ole/OleError.h"

OleServerRegistry& OleServerRegistry::instance()
{
    static OleServerRegistry registry;
    return registry;
}

std::string OleServerRegistry::key(const std::string& progId)
{
    std::string k = progId;
    // Lowering byte by byte makes "Excel.Application" and "excel.application" one key; bytes
    // outside ASCII follow the C locale.
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
}

void OleServerRegistry::registerServer(const std::string& progId, Factory create, Factory active)
{
    m_servers[key(progId)] = Entry { std::move(create), std::move(active) };
}

void OleServerRegistry::unregisterServer(const std::string& progId)
{
    m_servers.erase(key(progId));
}

void OleServerRegistry::clear()
{
    m_servers.clear();
}

Variant OleServerRegistry::create(const std::string& progId) const
{
    auto it = m_servers.find(key(progId));
    // An entry without a create factory is treated like an unregistered ProgID.
    if (it == m_servers.end() || !it->second.create)
        throw EOleSysError(QStringLiteral("Invalid class string"), HResult::InvalidClassString);
    return it->second.create();
}

Variant OleServerRegistry::active(const std::string& progId) const
{
    auto it = m_servers.find(key(progId));
    if (it == m_servers.end())
        throw EOleSysError(QStringLiteral("Invalid class string"), HResult::InvalidClassString);
    // A missing active factory, or one returning a non-object, raises NotRunning, unlike an
    // unregistered ProgID.
    Variant running = it->second.active ? it->second.active() : Variant();
    if (!running.IsObject())
        throw EOleSysError(QStringLiteral("Operation unavailable"), HResult::NotRunning);
    return running;
}

Variant CreateOleObject(const std::string& progId)
{
    return OleServerRegistry::instance().create(progId);
}

Variant GetActiveOleObject(const std::string& progId)
{
    return OleServerRegistry::instance().active(progId);
}
