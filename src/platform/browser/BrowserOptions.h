#pragma once

#include "platform/ole/ServerFacts.h"

#include <string>
#include <vector>

// How the browser's automation server starts and reaches Chromium.
struct BrowserOptions {
    enum class Display {
        Auto, // headed when DISPLAY is set, else headless
        Headless,
        Headed,
    };

    std::string chromiumPath = BrowserProgramPath;
    // Where each browser gets its own profile folder; "" means the user's
    // cache folder ($XDG_CACHE_HOME/Kiotu/browser, else ~/.cache/Kiotu/browser).
    std::string profileRoot;
    Display display = Display::Auto;
    // Further Chromium arguments: the test and demo host rules and the
    // practice site's certificate hash. The program itself adds none.
    std::vector<std::string> extraArguments;
    // The browser is ended when the program that started it ends (tests).
    bool dieWithParent = false;
    // Every protocol call is answered within this time or fails.
    int callTimeoutMs = 10000;
    int startTimeoutMs = 30000;

    std::string resolvedProfileRoot() const;
    bool headless() const;

    // The defaults, plus the arguments listed one a line in the file named
    // by KIOTU_BROWSER_ARGS_FILE (written by the demo's practice site).
    static BrowserOptions FromEnvironment();
};
