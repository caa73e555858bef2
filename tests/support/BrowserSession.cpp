/*
 * Builds the browser test bed and takes it down again. The constructor makes a temporary folder,
 * starts the practice site, settles the display mode and registers the browser servers with those
 * options, and the destructor undoes these steps. Running browsers are found through a pid file
 * that each one writes in its own profile folder under the profile root; both browserPids and
 * killBrowsers walk those folders.
 */
#include "tests/support/BrowserSession.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGlobal>

#include "platform/browser/BrowserServers.h"
#include "platform/ole/OleServerRegistry.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

BrowserSession::BrowserSession()
    : BrowserSession(Options())
{
}

BrowserSession::BrowserSession(Options options)
{
    m_root = MakeTempFolder("kiotu-browser");
    m_site = std::make_unique<PracticeSite>(options.site);
    m_site->start();
    m_browserOptions.profileRoot = m_root + "/profiles";
    m_browserOptions.display = options.display;
    // Auto resolves here to headed only when DISPLAY is set and non-empty and Qt is not on the
    // offscreen platform. DISPLAY=":99" with QT_QPA_PLATFORM unset gives Headed; the same with
    // "offscreen" gives Headless.
    if (options.display == BrowserOptions::Display::Auto) {
        const char* display = std::getenv("DISPLAY");
        const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
        m_browserOptions.display = display && *display && !offscreen ? BrowserOptions::Display::Headed
                                                                     : BrowserOptions::Display::Headless;
    }
    m_browserOptions.extraArguments = m_site->browserArguments();
    m_browserOptions.dieWithParent = true;
    RegisterBrowserServers(m_browserOptions);
}

// Browsers are killed before the folder holding their profiles is removed.
BrowserSession::~BrowserSession()
{
    UnregisterBrowserServers();
    killBrowsers();
    m_site->stop();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

BrowserSession& BrowserSession::Shared()
{
    // A function-local static, built on the first call and destroyed at program exit.
    static BrowserSession session;
    return session;
}

Variant BrowserSession::startBrowser()
{
    return CreateOleObject("InternetExplorer.Application");
}

std::vector<int> BrowserSession::browserPids() const
{
    std::vector<int> pids;
    std::error_code error;
    if (!fs::exists(profileRoot(), error))
        return pids;
    for (const auto& entry : fs::directory_iterator(profileRoot(), error)) {
        std::ifstream in(entry.path() / "kiotu-browser.pid");
        int pid = 0;
        // Signal 0 only tests whether the process exists. A missing or unreadable pid file, a
        // non-positive pid or a process that has gone is skipped.
        if (in >> pid && pid > 0 && kill(pid, 0) == 0)
            pids.push_back(pid);
    }
    return pids;
}

void BrowserSession::killBrowsers()
{
    // A browser keeps its single-instance socket in a folder of its own in
    // the temporary folder, named by a link in its profile; one that is
    // killed cannot remove it, so it is removed here.
    std::vector<fs::path> socketFolders;
    std::error_code error;
    if (fs::exists(profileRoot(), error)) {
        for (const auto& entry : fs::directory_iterator(profileRoot(), error)) {
            fs::path socket = fs::read_symlink(entry.path() / "SingletonSocket", error);
            // Only links into a folder whose name starts with the Chromium singleton prefix are
            // collected, so no other folder under the temporary folder gets removed.
            if (!error && socket.parent_path().filename().string().rfind("org.chromium.Chromium.", 0) == 0)
                socketFolders.push_back(socket.parent_path());
        }
    }
    for (int pid : browserPids()) {
        kill(-pid, SIGKILL); // the browser leads its own process group
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // The link targets were read before the kill, so the folders are known even though the
    // browsers can no longer clean them up.
    for (const fs::path& folder : socketFolders)
        fs::remove_all(folder, error);
}
