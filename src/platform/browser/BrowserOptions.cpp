/*
 * Resolves the browser's profile folder and display mode from the environment at the time of each
 * call. It also builds the default options plus extra Chromium arguments read from a file.
 */
#include "platform/browser/BrowserOptions.h"

#include <cstdlib>
#include <fstream>

std::string BrowserOptions::resolvedProfileRoot() const
{
    // An explicit root wins, and an empty XDG_CACHE_HOME counts as unset.
    if (!profileRoot.empty())
        return profileRoot;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::string(cache) + "/Kiotu/browser";
    const char* home = std::getenv("HOME");
    // Without HOME the cache folder goes under /tmp.
    return std::string(home ? home : "/tmp") + "/.cache/Kiotu/browser";
}

bool BrowserOptions::headless() const
{
    if (display == Display::Auto) {
        const char* d = std::getenv("DISPLAY");
        // Auto means headless when DISPLAY is unset or empty.
        return !d || !*d;
    }
    return display == Display::Headless;
}

BrowserOptions BrowserOptions::FromEnvironment()
{
    BrowserOptions options;
    // A missing or unreadable file adds nothing. Blank lines are skipped, and each other line
    // becomes one argument kept whole, spaces included.
    if (const char* file = std::getenv("KIOTU_BROWSER_ARGS_FILE"); file && *file) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty())
                options.extraArguments.push_back(line);
    }
    return options;
}
