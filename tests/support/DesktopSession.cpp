/*
 * Starts and stops the desktop for the tests. startServer launches Xvfb, reads back the display
 * number it chose and points DISPLAY at it; startWindowManager launches openbox and waits for it
 * to announce itself; setKeyboard runs setxkbmap. Each later step needs the display, so the order
 * is fixed. Each child runs under the Process class, which sends its output to a log in the
 * runtime folder and ties its life both to the session and to the test program. One open Xlib
 * connection serves every keyboard query, and a file-level pointer marks the one live session.
 */
#include "tests/support/DesktopSession.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/KeySink.h"
#include "tests/support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Set only once a session has fully started and cleared by its destructor; the constructor refuses
// a second session while it is set.
DesktopSession* g_current = nullptr;

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("desktop session: " + what);
}

// The end of a log, for a failure message (the log goes with the session).
std::string logTail(const std::string& path)
{
    std::ifstream log(path);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Keeps the last 2000 characters; a missing log reads as empty.
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// Whether a window manager has announced itself on the display.
bool windowManagerRunning(Display* display)
{
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
            &count, &after, &data)
            == Success
        && data) {
        // The property is read as one 32-bit item, which Xlib hands back in an unsigned long. A
        // window manager sets it to a non-zero window id, so an absent property or a zero id means
        // there is none yet.
        found = count == 1 && *reinterpret_cast<unsigned long*>(data) != 0;
        XFree(data);
    }
    return found;
}

} // namespace

// A child process, stopped by its id when this object ends. It also dies
// with the test program (parent-death signal), so a crashed test leaves no
// server behind.
class DesktopSession::Process {
public:
    // keepFd: a descriptor the child inherits (-1: none). Output goes to log.
    Process(const std::vector<std::string>& args, const std::string& log, int keepFd = -1)
    {
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // Both descriptors are opened before fork and carry O_CLOEXEC. The child's dup2 copies
        // onto 0, 1 and 2 lose that flag and survive exec, while the originals close at exec. A
        // failed open leaves the child's standard streams as they were.
        int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // The parent may have died before the death signal was armed; getppid then no longer
            // matches, and the child exits at once instead of outliving it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            if (nullFd >= 0)
                dup2(nullFd, 0);
            if (logFd >= 0) {
                dup2(logFd, 1);
                dup2(logFd, 2);
            }
            if (keepFd >= 0)
                fcntl(keepFd, F_SETFD, 0);
            execvp(argv[0], argv.data());
            // Reached only when execvp fails, for example when the program is not installed;
            // waitExit then reports 127.
            _exit(127);
        }
        if (logFd >= 0)
            ::close(logFd);
        if (nullFd >= 0)
            ::close(nullFd);
        if (m_pid < 0)
            fail("cannot start " + args[0]);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    // The exit status once the process has ended within timeout, else -1.
    int waitExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (m_pid > 0) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                // A death by signal maps to 128 plus the signal number, so SIGKILL gives 137. Once
                // the child is reaped, m_pid is -1, so later waits and stop do nothing.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(kPollInterval);
        }
        return -1;
    }

    bool running()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        const pid_t pid = m_pid;
        kill(pid, SIGTERM);
        // SIGTERM comes first with three seconds of grace, then SIGKILL and a blocking wait, so
        // the child is reaped either way.
        if (waitExit(std::chrono::seconds(3)) == -1 && m_pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

void DesktopSession::DisplayCloser::operator()(_XDisplay* display) const
{
    XCloseDisplay(display);
}

DesktopSession::DesktopSession()
{
    if (g_current)
        fail("one session per program");
    // MakeTempFolder's exception is rethrown as this class's runtime_error with its message.
    try {
        m_runtimeDir = MakeTempFolder("kiotu-desktop");
    } catch (const std::exception& error) {
        fail(error.what());
    }
    try {
        startServer();
        startWindowManager();
        setKeyboard();
    } catch (...) {
        // A constructor that throws runs no destructor, so any part that did start is stopped here
        // before the exception goes on.
        stop();
        throw;
    }
    g_current = this;
}

DesktopSession::~DesktopSession()
{
    stop();
    g_current = nullptr;
}

DesktopSession* DesktopSession::current()
{
    return g_current;
}

void DesktopSession::startServer()
{
    // Both ends are close-on-exec; only the write end is handed to Xvfb, through keepFd.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        fail("cannot make a pipe");
    // The server picks a free display itself and writes its number.
    m_server = std::make_unique<Process>(
        std::vector<std::string> { "Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
            "1280x1024x24", "-nolisten", "tcp", "-noreset" },
        m_runtimeDir + "/xvfb.log", pipeFds[1]);
    ::close(pipeFds[1]);
    // Because the parent has closed its copy of the write end, a read returns end of file once
    // Xvfb exits, rather than waiting out the timeout.
    std::string number;
    const auto deadline = Clock::now() + kStartTimeout;
    // Xvfb writes the number and a newline, possibly in pieces. Reading stops at the newline, at
    // end of file, on an error or at the 15-second deadline; "99\n" gives the display ":99".
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable { pipeFds[0], POLLIN, 0 };
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[16];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (number.empty() || number.back() != '\n')
        fail("Xvfb did not start:\n" + logTail(m_runtimeDir + "/xvfb.log"));
    number.pop_back();
    m_display = ":" + number;

    // The previous DISPLAY is saved so that stop can restore it. XDG_RUNTIME_DIR is set, and later
    // unset, only when it was absent.
    const char* previous = std::getenv("DISPLAY");
    m_hadDisplay = previous != nullptr;
    if (previous)
        m_previousDisplay = previous;
    setenv("DISPLAY", m_display.c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        setenv("XDG_RUNTIME_DIR", m_runtimeDir.c_str(), 1);
        m_ownRuntimeDir = true;
    }
    m_connection.reset(XOpenDisplay(m_display.c_str()));
    if (!m_connection)
        fail("cannot connect to " + m_display);
}

// The system's openbox settings without its key bindings: keys the tests
// send (Print, Alt+F4 …) must reach the window in front, as they would on
// a desktop without such shortcuts. Empty when there are none to copy.
std::string DesktopSession::windowManagerConfig()
{
    std::ifstream system("/etc/xdg/openbox/rc.xml");
    std::string rc((std::istreambuf_iterator<char>(system)), std::istreambuf_iterator<char>());
    const auto begin = rc.find("<keyboard>");
    const auto end = rc.find("</keyboard>");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    // The whole keyboard element, tags included, becomes an empty one, so the keybind elements
    // between the tags are dropped. A missing system file, or a missing or misordered keyboard
    // element, gives an empty path, and openbox then starts with its own settings.
    rc.replace(begin, end + std::strlen("</keyboard>") - begin, "<keyboard></keyboard>");
    const std::string path = m_runtimeDir + "/openbox-rc.xml";
    std::ofstream(path) << rc;
    return path;
}

void DesktopSession::startWindowManager()
{
    std::vector<std::string> args { "openbox", "--sm-disable" };
    const std::string config = windowManagerConfig();
    if (!config.empty()) {
        args.push_back("--config-file");
        args.push_back(config);
    }
    m_windowManager = std::make_unique<Process>(args, m_runtimeDir + "/openbox.log");
    const auto deadline = Clock::now() + kStartTimeout;
    // Polls every 5 ms until the window manager shows on the display. It fails early when openbox
    // has exited, and otherwise after 15 seconds, with the log attached.
    while (!windowManagerRunning(m_connection.get())) {
        if (!m_windowManager->running() || Clock::now() >= deadline)
            fail("openbox did not start:\n" + logTail(m_runtimeDir + "/openbox.log"));
        std::this_thread::sleep_for(kPollInterval);
    }
}

void DesktopSession::setKeyboard()
{
    Process setxkbmap({ "setxkbmap", "-display", m_display, "-model", "jp106", "-layout", "jp" },
        m_runtimeDir + "/setxkbmap.log");
    // A run killed by a signal or one that times out also fails, since waitExit then returns 128
    // plus the signal or -1. The Process destructor stops a run that is still going.
    if (setxkbmap.waitExit(kStartTimeout) != 0)
        fail("setxkbmap failed:\n" + logTail(m_runtimeDir + "/setxkbmap.log"));
}

void DesktopSession::stop()
{
    // Connections to the display close before the server goes away: a
    // connection that loses its server ends the program.
    KeySink::closeDefault();
    // Teardown runs in reverse order: the window manager ends before the server it is connected
    // to.
    m_connection.reset();
    m_windowManager.reset();
    m_server.reset();
    // DISPLAY is touched only if startServer got as far as choosing a display.
    if (!m_display.empty()) {
        if (m_hadDisplay)
            setenv("DISPLAY", m_previousDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    if (m_ownRuntimeDir)
        unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // Removing the folder takes the logs and the edited openbox settings with it.
    if (!m_runtimeDir.empty())
        std::filesystem::remove_all(m_runtimeDir, ignored);
}

bool DesktopSession::capsLock()
{
    XkbStateRec state {};
    XkbGetState(m_connection.get(), XkbUseCoreKbd, &state);
    return (state.locked_mods & LockMask) != 0;
}

bool DesktopSession::hasKeysym(unsigned long keysym)
{
    return XKeysymToKeycode(m_connection.get(), keysym) != 0;
}

void DesktopSession::setCapsLock(bool on)
{
    // XSync waits until the server has handled the request, so a capsLock read right after sees
    // the new state.
    XkbLockModifiers(m_connection.get(), XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(m_connection.get(), False);
}

unsigned DesktopSession::modifiersDown()
{
    XkbStateRec state {};
    XkbGetState(m_connection.get(), XkbUseCoreKbd, &state);
    // base_mods holds only the modifiers of keys physically down, not locked or latched ones, so
    // Caps Lock alone does not show here.
    return state.base_mods;
}

std::vector<int> DesktopSession::keysDown()
{
    char keys[32] = {};
    XQueryKeymap(m_connection.get(), keys);
    std::vector<int> down;
    // XQueryKeymap fills a 256-bit map in which key code i is bit i%8 of byte i/8; key code 50 is
    // bit 2 of byte 6.
    for (int i = 0; i < 256; ++i)
        if (keys[i / 8] & (1 << (i % 8)))
            down.push_back(i);
    return down;
}

unsigned long DesktopSession::inputFocus()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_connection.get(), &focus, &revert);
    // PointerRoot, where focus follows the pointer and no window is named, is reported as 0, as
    // None is.
    return focus == PointerRoot ? 0 : focus;
}
