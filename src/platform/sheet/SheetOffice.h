#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <ctime>

#include <sys/types.h>

// How the office is started: headless (tests, no window) or with its window
// on the current display.
enum class SheetDisplay {
    Headless,
    Visible,
};

// One office process (soffice.bin, started directly so that its process id
// is the office's own) with a profile of its own, and the UNO connection to
// it over a pipe. The process is ended when the object goes: terminated
// through UNO, then killed by its id when it does not exit; one that no
// longer answers is killed at once.
//
// A profile is held by the office running on it (a lock the office process
// inherits): an office started on a profile that another one holds would
// hand its arguments to that one and exit. So a start takes the first
// profile that no live office holds: the given folder, else the same name
// with "-2", "-3" ... (a new profile starts slowly once, then fast).
class SheetOffice {
public:
    struct Options {
        SheetDisplay display = SheetDisplay::Visible;
        // The office's user profile folder (the first of its kind, see
        // above); empty: one under the user's cache.
        std::string profileDir;
        // Time limits of ordinary calls and of document calls (open, save,
        // close, quit); a call past its limit fails (0x8001011F, a save
        // 0x8000000A) and the office counts as not answering from then on.
        std::chrono::milliseconds callLimit { 10000 };
        std::chrono::milliseconds documentLimit { 60000 };
        // How long to wait for the office to accept the connection.
        std::chrono::milliseconds startLimit { 60000 };
        // The office is killed when the program ends (tests); a program's
        // own office stays with the user's unsaved work instead.
        bool endWithProgram = false;
    };

    // Starts and connects; raises EOleSysError when the office cannot be
    // started or reached.
    static std::shared_ptr<SheetOffice> start(const Options& options);

    ~SheetOffice();
    SheetOffice(const SheetOffice&) = delete;
    SheetOffice& operator=(const SheetOffice&) = delete;

    pid_t pid() const;
    // False once the process has exited (or was told to quit).
    bool running() const;
    // Running and answering: no call ran past its limit, not stopped. One
    // that does not answer never does again for this program: every call
    // fails at once with 0x800706BA, and the next start ends it by its id.
    bool answering() const;
    // How the process ended (its wait status) once it has; -1 before.
    int waitStatus() const;
    // The profile folder this office runs on.
    const std::string& profileDir() const;
    // True when a live office holds the profile folder (of any program);
    // since: when that office started.
    static bool profileHeld(const std::string& profileDir, struct timespec* since = nullptr);
    // True when the folder is a profile this program's offices run on.
    static bool ownProfile(const std::string& profileDir);
    // Kills the process by its id and reaps it.
    void kill();
    const Options& options() const;
    // Changes the time limits of the calls made from now on.
    void setLimits(std::chrono::milliseconds call, std::chrono::milliseconds document);

    struct Impl;
    Impl& impl() { return *m_impl; }

private:
    explicit SheetOffice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
