#pragma once

#include <string>
#include <utility>

#include "platform/ole/OleServerRegistry.h"

// Registers a test's automation server under its ProgID for the guard's
// lifetime and takes the ProgID out of the registry again after (a test
// may take it out earlier, for a server that has gone).
//
//     ScopedOleServer shell("Shell.Application", [&] { return Variant(fakeShell); });
class ScopedOleServer {
public:
    ScopedOleServer(
        std::string progId, OleServerRegistry::Factory create, OleServerRegistry::Factory active = {})
        : m_progId(std::move(progId))
    {
        OleServerRegistry::instance().registerServer(m_progId, std::move(create), std::move(active));
    }
    ~ScopedOleServer() { OleServerRegistry::instance().unregisterServer(m_progId); }

    ScopedOleServer(const ScopedOleServer&) = delete;
    ScopedOleServer& operator=(const ScopedOleServer&) = delete;

private:
    std::string m_progId;
};
