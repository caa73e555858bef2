#pragma once

#include <string>
#include <vector>

#include "platform/browser/BrowserOptions.h"

// Where a running browser's DevTools endpoint is, as its profile folder's
// DevToolsActivePort file says (port on the first line, path on the second).
struct DevToolsEndpoint {
    std::string profileDir;
    int port = 0;
    std::string path;
    int pid = 0; // from the profile's pid file; 0 when unknown
};

// A Chromium browser process started with a profile folder of its own and
// --remote-debugging-port=0. The object owns the process until detach():
// destroying an owning object ends the browser. A detached browser runs on
// like a browser the user started, and is found again by its profile.
class ChromiumProcess {
public:
    // Starts the browser and waits for its DevTools endpoint; raises
    // std::runtime_error when it does not come up in time.
    explicit ChromiumProcess(const BrowserOptions& options);
    ~ChromiumProcess();
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    const DevToolsEndpoint& endpoint() const { return m_endpoint; }
    int pid() const { return m_pid; }
    void detach() { m_owned = false; }

    // The arguments the browser is started with (the program first).
    static std::vector<std::string> Arguments(const BrowserOptions& options, const std::string& profileDir);
    // The browser's environment: the given one, its language Japanese.
    static std::vector<std::string> LanguageEnvironment(char** environment);
    // Endpoints named by the profile folders under the root, oldest first.
    // Files that no live browser stands behind are included; callers try
    // to connect.
    static std::vector<DevToolsEndpoint> ProfileEndpoints(const std::string& profileRoot);
    static bool ReadEndpoint(const std::string& profileDir, DevToolsEndpoint& endpoint);
    // Ends a browser by its process id (its whole process group) and reaps
    // it when it is our child.
    static void Kill(int pid);
    // Waits up to timeoutMs for an ended browser that is our child, so no
    // zombie is left behind; returns at once for any other process.
    static void Reap(int pid, int timeoutMs);

    // True while the browser of this profile folder runs.
    static bool ProfileInUse(const std::string& profileDir);
    // Removes the profile folders under the root whose browser has ended
    // (quit, killed or crashed), so each start leaves at most the one of
    // the last browser behind.
    static void RemoveStaleProfiles(const std::string& root);

private:
    DevToolsEndpoint m_endpoint;
    int m_pid = 0;
    bool m_owned = true;
};
