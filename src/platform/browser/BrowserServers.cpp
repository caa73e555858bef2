#include "platform/browser/BrowserServers.h"

#include "platform/ole/OleServerRegistry.h"

void RegisterBrowserServers(const BrowserOptions&)
{
}

void UnregisterBrowserServers()
{
    OleServerRegistry::instance().unregisterServer("Shell.Application");
    OleServerRegistry::instance().unregisterServer("InternetExplorer.Application");
}
