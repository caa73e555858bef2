/*
 * Starts a Chromium browser as a child process with a new profile folder under a root, and finds
 * its DevTools endpoint in the DevToolsActivePort file the browser writes into that folder. The
 * constructor first clears folders whose browser has ended, then makes a uniquely named folder
 * with preset Preferences, forks and execs the browser with its output in chromium.log, records
 * the child's pid in the folder's pid file, and polls until the endpoint appears or the start
 * fails. The pid file ties each folder to its process: ProfileInUse checks it against /proc, and
 * RemoveStaleProfiles and ProfileEndpoints walk the folders by it. Kill and Reap end and collect a
 * browser by process id, whether or not it is our child.
 */
#include "platform/browser/ChromiumProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Written by the parent into each profile folder right after fork, and read back by ReadEndpoint,
// ProfileInUse and RemoveStaleProfiles.
const char* const kPidFile = "kiotu-browser.pid";

// The milliseconds are zero-padded to 15 digits, so the string order of names is their start
// order, which the sort in ProfileEndpoints relies on. The pid and a per-process counter keep two
// starts in the same millisecond apart. For example, 123456 ms, pid 4242 and counter 0 give
// "000000000123456-4242-0".
std::string newProfileName()
{
    // Atomic, so threads starting browsers at once still draw different numbers.
    static std::atomic<int> counter { 0 };
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                  .count();
    char name[64];
    std::snprintf(name, sizeof name, "%015lld-%d-%d", static_cast<long long>(ms), static_cast<int>(getpid()),
        counter++);
    return name;
}

// A finished child is a zombie until reaped, and kill(pid, 0) still succeeds on a zombie, so it is
// reaped here first to count as ended. errno is read only when kill fails; EPERM means the process
// exists but belongs to another user.
bool isAlive(int pid)
{
    if (pid <= 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
        return false; // our child, just ended (and now reaped)
    return kill(pid, 0) == 0 || errno == EPERM;
}

// The languages the browser speaks and asks the pages for.
const char* const kLanguage = "ja";
// The list passed on --accept-lang. The profile's Preferences carry their own list.
const char* const kAcceptLanguages = "ja,en-US;q=0.8,en;q=0.6";

// The profile's settings before the browser first reads them: it asks for
// Japanese pages, offers to save no password and stores none (the program
// types the stored one itself), fills no forms of its own, offers no
// translation of the Japanese pages and asks no first-run or
// default-browser question.
const char* const kProfilePreferences = R"({
  "intl": { "accept_languages": "ja,en-US,en", "selected_languages": "ja,en-US,en" },
  "credentials_enable_service": false,
  "credentials_enable_autosignin": false,
  "profile": {
    "password_manager_enabled": false,
    "password_manager_leak_detection": false
  },
  "autofill": { "profile_enabled": false, "credit_card_enabled": false },
  "translate": { "enabled": false },
  "browser": { "check_default_browser": false, "has_seen_welcome_page": true },
  "signin": { "allowed": false }
}
)";

// Errors from create_directories are ignored; a folder that cannot be made surfaces as a failed
// write, which throws. This must run before the browser starts, because the browser reads the file
// when it opens the profile.
void writeProfilePreferences(const std::string& profileDir)
{
    std::error_code error;
    fs::create_directories(profileDir + "/Default", error);
    std::ofstream out(profileDir + "/Default/Preferences");
    out << kProfilePreferences;
    if (!out)
        throw std::runtime_error("cannot write the browser profile's settings in " + profileDir);
}

} // namespace

// argv[0] is the program path, which execve runs. Port 0 lets the browser choose a free port and
// report it in DevToolsActivePort. The caller's extra arguments come after the built-in ones and
// before the start page, which stays last.
std::vector<std::string> ChromiumProcess::Arguments(
    const BrowserOptions& options, const std::string& profileDir)
{
    std::vector<std::string> args = {
        options.chromiumPath,
        "--user-data-dir=" + profileDir,
        "--remote-debugging-port=0",
        "--remote-allow-origins=http://127.0.0.1",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-breakpad",
        "--disable-client-side-phishing-detection",
        "--disable-domain-reliability",
        "--disable-features=BackForwardCache,Translate,MediaRouter,OptimizationHints,"
        "AutofillServerCommunication",
        "--password-store=basic",
        "--metrics-recording-only",
        "--test-type", // no warning bar over the page for the flags below
        std::string("--lang=") + kLanguage,
        std::string("--accept-lang=") + kAcceptLanguages,
    };
    // Chromium does not start as root unless its sandbox is turned off.
    if (geteuid() == 0)
        args.push_back("--no-sandbox");
    if (options.headless()) {
        args.push_back("--headless=new");
        args.push_back("--window-size=1280,1024");
    }
    args.insert(args.end(), options.extraArguments.begin(), options.extraArguments.end());
    args.push_back("about:blank");
    return args;
}

// A missing or unreadable pid file leaves pid at 0, which isAlive rejects, so such a folder counts
// as not in use.
bool ChromiumProcess::ProfileInUse(const std::string& profileDir)
{
    int pid = 0;
    std::ifstream(profileDir + "/" + kPidFile) >> pid;
    if (!isAlive(pid))
        return false;
    // The process of that number is the browser of this profile, not one
    // that took the number after it (a reboot, a long time).
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    // An unreadable cmdline counts as in use, so the folder is kept rather than removed under a
    // running process.
    if (!in)
        return true; // cannot tell: left alone
    const std::string option = "--user-data-dir=";
    std::string argument;
    std::error_code error;
    // cmdline holds the arguments separated by NUL bytes. fs::equivalent compares the files
    // themselves, so two spellings of the same folder match. If either path is missing, it reports
    // an error and no match.
    while (std::getline(in, argument, '\0'))
        if (argument.rfind(option, 0) == 0
            && fs::equivalent(argument.substr(option.size()), profileDir, error))
            return true;
    return false;
}

// Iteration and filesystem errors are swallowed: an unreadable root yields no entries, and a
// folder that fails to delete is skipped.
void ChromiumProcess::RemoveStaleProfiles(const std::string& root)
{
    std::error_code error;
    auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(root, error)) {
        if (!entry.is_directory(error))
            continue;
        const std::string dir = entry.path().string();
        if (ProfileInUse(dir))
            continue;
        // A folder without a process file may belong to a browser that
        // another start is starting now; it goes once it is a minute old.
        if (!fs::exists(entry.path() / kPidFile, error)) {
            auto written = fs::last_write_time(entry.path(), error);
            // A folder whose time cannot be read is kept. For example, a folder without a pid file
            // written 30 s ago is kept, and one written 90 s ago is removed.
            if (error || now - written < std::chrono::minutes(1))
                continue;
        }
        // A browser that was killed leaves its single-instance socket in a
        // folder of the temporary folder, named by a link in its profile.
        fs::path socket = fs::read_symlink(entry.path() / "SingletonSocket", error);
        // Only a parent folder named org.chromium.Chromium.* is removed, so a link pointing
        // anywhere else never deletes an unrelated folder.
        if (!error && socket.parent_path().filename().string().rfind("org.chromium.Chromium.", 0) == 0)
            fs::remove_all(socket.parent_path(), error);
        fs::remove_all(entry.path(), error);
    }
}

// Cleanup runs before the new folder exists. Another start's fresh folder, which has no pid file
// yet, is protected by the one-minute rule.
ChromiumProcess::ChromiumProcess(const BrowserOptions& options)
{
    const std::string root = options.resolvedProfileRoot();
    std::error_code error;
    fs::create_directories(root, error);
    RemoveStaleProfiles(root);
    const std::string profileDir = (fs::path(root) / newProfileName()).string();
    // create_directories returns false when the folder already exists, so a name clash throws
    // instead of reusing someone else's profile.
    if (!fs::create_directories(profileDir, error))
        throw std::runtime_error("cannot make the browser profile folder " + profileDir);
    writeProfilePreferences(profileDir);

    // argv and envp point into args and environment, which live until the constructor returns.
    // Both are built before fork, so the child allocates nothing between fork and execve.
    std::vector<std::string> args = Arguments(options, profileDir);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The browser takes its interface language from the environment as
    // well, whatever the machine's own locale is.
    std::vector<std::string> environment = LanguageEnvironment(environ);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string log = profileDir + "/chromium.log";
    const bool dieWithParent = options.dieWithParent;

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("cannot start the browser: ") + std::strerror(errno));
    if (pid == 0) {
        // The child becomes leader of a new session and process group whose id is its pid. Kill
        // relies on this in kill(-pid) to reach every process of the browser.
        setsid();
        if (dieWithParent)
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The log is truncated on each start and readable only by the owner. If it cannot be
        // opened, the child keeps the parent's stdout and stderr.
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            dup2(devnull, 0);
            close(devnull);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. The parent's polling loop then sees the child gone and
        // throws "ended at start".
        _exit(127);
    }
    m_pid = pid;
    {
        // Until this write, the folder has no pid file. That is the window the one-minute rule in
        // RemoveStaleProfiles covers.
        std::ofstream out(profileDir + "/" + kPidFile);
        out << pid << "\n";
    }

    // The endpoint is polled every 10 ms. A child that has died is reported before the deadline is
    // checked.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.startTimeoutMs);
    while (!ReadEndpoint(profileDir, m_endpoint)) {
        if (!isAlive(pid)) {
            m_pid = 0;
            throw std::runtime_error(
                "the browser " + options.chromiumPath + " ended at start (see " + log + ")");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // Kill also reaps the child. The folder stays behind, and a later start removes it
            // once no process stands behind it.
            Kill(pid);
            m_pid = 0;
            throw std::runtime_error("the browser did not open its DevTools endpoint in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // ReadEndpoint may have read no pid yet, so the child's pid is set here directly.
    m_endpoint.pid = pid;
}

// Every entry except LANGUAGE= is copied, then LANGUAGE=ja is appended, so exactly one LANGUAGE
// remains. A null environment yields only that entry. The 9 is the length of "LANGUAGE=", and the
// "=" in the comparison keeps entries like LANGUAGES=... untouched.
std::vector<std::string> ChromiumProcess::LanguageEnvironment(char** environment)
{
    std::vector<std::string> result;
    for (char** e = environment; e && *e; ++e)
        if (std::strncmp(*e, "LANGUAGE=", 9) != 0)
            result.emplace_back(*e);
    result.push_back(std::string("LANGUAGE=") + kLanguage);
    return result;
}

// A detached object leaves its browser running.
ChromiumProcess::~ChromiumProcess()
{
    if (m_owned && m_pid > 0)
        Kill(m_pid);
}

// The file holds the port, then the path. It fails while the file is missing or only partly
// written, or when the port is not positive or the path is empty, and endpoint is left untouched
// on failure. pid keeps its prior value when the pid file cannot be read.
bool ChromiumProcess::ReadEndpoint(const std::string& profileDir, DevToolsEndpoint& endpoint)
{
    std::ifstream in(profileDir + "/DevToolsActivePort");
    int port = 0;
    std::string path;
    if (!(in >> port >> path) || port <= 0 || path.empty())
        return false;
    endpoint.profileDir = profileDir;
    endpoint.port = port;
    endpoint.path = path;
    std::ifstream pidIn(profileDir + "/" + kPidFile);
    int pid = 0;
    if (pidIn >> pid)
        endpoint.pid = pid;
    return true;
}

// Sorting by name gives start order for folders named by newProfileName, thanks to its zero-padded
// time prefix. Iteration errors yield an empty list.
std::vector<DevToolsEndpoint> ChromiumProcess::ProfileEndpoints(const std::string& profileRoot)
{
    std::vector<std::string> dirs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(profileRoot, error))
        if (entry.is_directory(error))
            dirs.push_back(entry.path().string());
    std::sort(dirs.begin(), dirs.end());
    std::vector<DevToolsEndpoint> endpoints;
    for (const std::string& dir : dirs) {
        DevToolsEndpoint endpoint;
        if (ReadEndpoint(dir, endpoint))
            endpoints.push_back(endpoint);
    }
    return endpoints;
}

// The group signal reaches the browser and its helpers, and the direct signal covers a pid that
// leads no group of its own. The loop waits up to 200 × 10 ms, about 2 s.
void ChromiumProcess::Kill(int pid)
{
    if (pid <= 0)
        return;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    // Reap it when it is our child; give up after a moment otherwise.
    for (int i = 0; i < 200; ++i) {
        int r = waitpid(pid, nullptr, WNOHANG);
        // r == pid means our child was reaped. ECHILD means the process is not our child, so its
        // disappearance is polled with kill(pid, 0). r == 0 means our child has not ended yet.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (r < 0 && kill(pid, 0) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Polls every 10 ms while waited stays within timeoutMs. For example, timeoutMs 25 gives checks at
// 0, 10 and 20 ms, and timeoutMs 0 gives one check. Any waitpid error returns at once.
void ChromiumProcess::Reap(int pid, int timeoutMs)
{
    if (pid <= 0)
        return;
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || r < 0)
            return; // reaped, or not our child
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
