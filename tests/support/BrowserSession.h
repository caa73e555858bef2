#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/browser/BrowserOptions.h"
#include "platform/ole/Variant.h"
#include "platform/widgets/QtFileChooser.h"
#include "site/PracticeSite.h"
#include "tests/support/ScopedCurrent.h"

// The browser test bed: the practice site on loopback plus the real
// browser servers registered in the automation registry, with Chromium
// headless (browser level) or headed on the current display (desktop
// level). Chromium's host rules send the auction hosts and the log-in host
// to the site and every other host nowhere. Each browser gets a profile
// folder under the session's own temporary folder; the destructor ends
// every browser started there, stops the site and removes the folder.
class BrowserSession {
public:
    struct Options {
        // Auto: headed when the program runs on a real display (the desktop
        // level), headless on the offscreen platform (the browser level).
        BrowserOptions::Display display = BrowserOptions::Display::Auto;
        PracticeSite::Options site;
    };

    BrowserSession();
    explicit BrowserSession(Options options);
    ~BrowserSession();
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    // One session for the whole test program, made on first use and torn
    // down at exit.
    static BrowserSession& Shared();

    PracticeSite& site() { return *m_site; }
    const BrowserOptions& browserOptions() const { return m_browserOptions; }
    const std::string& profileRoot() const { return m_browserOptions.profileRoot; }

    // A new browser through the registry ("InternetExplorer.Application").
    Variant startBrowser();
    // The process ids of the browsers running under this session.
    std::vector<int> browserPids() const;
    // Ends every browser of the session at once (SIGKILL), as a crash would.
    void killBrowsers();

private:
    // A page's file input opens the browser's file dialog, as in the program.
    QtFileChooser m_fileChooser;
    ScopedCurrent<FileChooser> m_useFileChooser { m_fileChooser };
    std::string m_root;
    std::unique_ptr<PracticeSite> m_site;
    BrowserOptions m_browserOptions;
};
