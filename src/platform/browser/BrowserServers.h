#pragma once

#include "platform/browser/BrowserOptions.h"

// Registers "Shell.Application" (the list of running Kiotu browsers) and
// "InternetExplorer.Application" (starts a new browser) in the automation
// server registry, both over real Chromium and its DevTools protocol.
void RegisterBrowserServers(const BrowserOptions& options = BrowserOptions::FromEnvironment());
void UnregisterBrowserServers();
