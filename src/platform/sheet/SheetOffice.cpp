#include "platform/sheet/SheetOffice.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "platform/sheet/SheetOfficeImpl.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/util/XModifiable.hpp>

extern char** environ;

using namespace css;

namespace {

constexpr const char* OfficeProgram = KIOTU_LO_PROGRAM "/soffice.bin";
// A fresh profile makes the office set itself up and exit with this code
// once; it is then started again.
constexpr int ProfileCreatedExit = 81;
// Profiles tried, the given one and its numbered siblings.
constexpr int ProfileSlots = 8;
// The lock file in a profile folder.
constexpr const char* ProfileLockName = "/.kiotu-office.lock";
// How long an office that answers gets to end by itself.
constexpr std::chrono::milliseconds TerminateLimit { 3000 };

// The client's own UNO context, made once for the process and kept to its
// end (UNO's libraries must outlive every reference).
uno::Reference<uno::XComponentContext> localContext()
{
    static std::mutex mutex;
    static uno::Reference<uno::XComponentContext>* context = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (!context) {
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" KIOTU_LO_PROGRAM "/fundamentalrc", 0);
        context
            = new uno::Reference<uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext());
    }
    return *context;
}

// A write to the pipe of an office that has gone must fail as an error of
// the call, not end the program by SIGPIPE.
void ignoreBrokenPipes()
{
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

std::string defaultProfileDir()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(cache).filePath(QStringLiteral("Kiotu/office-profile")).toStdString();
}

// Takes the lock of a profile folder (made when missing); -1 when a live
// office (or another start) holds it.
int lockProfile(const std::string& folder)
{
    QDir().mkpath(QString::fromStdString(folder));
    int fd = ::open((folder + ProfileLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // The lock file's time is when its office started: a document lock
    // of this profile older than that was left by an office that ended.
    std::string holder = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || ::write(fd, holder.data(), holder.size()) < 0)
        qWarning("Kiotu: cannot mark the office profile %s", folder.c_str());
    return fd;
}

// The first profile of the kind no live office holds, locked.
std::string takeProfile(const std::string& base, int& lock)
{
    for (int slot = 1; slot <= ProfileSlots; ++slot) {
        std::string folder = slot == 1 ? base : base + "-" + std::to_string(slot);
        lock = lockProfile(folder);
        if (lock >= 0)
            return folder;
    }
    throw EOleSysError(
        QStringLiteral("The spreadsheet application could not be started: every profile is in use"),
        HResult::ServerUnavailable);
}

// True when the process is stopped (a signal or a debugger).
bool processStopped(pid_t pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file)
        return false;
    char buffer[512] = {};
    std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    const char* close = std::strrchr(buffer, ')'); // the name may hold anything but ends there
    if (n == 0 || !close || close[1] != ' ')
        return false;
    return close[2] == 'T' || close[2] == 't';
}

std::string uniquePipeName()
{
    static std::atomic<int> counter { 0 };
    return "kiotu-sheet-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-"
        + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
}

// The office's own temporary folder, inside the profile it holds: the
// temporary files of an office that was killed are removed at the next
// start on that profile instead of piling up in the system's folder.
std::string emptyTempFolder(const std::string& profile)
{
    const QString folder = QString::fromStdString(profile + "/tmp");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder.toStdString();
}

// The office speaks Japanese: its interface language is set in the
// profile's own settings (kept when the profile is new or was used
// before), as the seller would set it in the office's options.
void setInterfaceLanguage(const std::string& profile)
{
    const QString folder = QString::fromStdString(profile + "/user");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/registrymodifications.xcu"));
    const QByteArray item = "<item oor:path=\"/org.openoffice.Office.Linguistic/General\">"
                            "<prop oor:name=\"UILocale\" oor:op=\"fuse\"><value>ja</value></prop></item>";
    QByteArray text;
    if (file.open(QIODevice::ReadOnly)) {
        text = file.readAll();
        file.close();
    }
    if (text.contains(item))
        return;
    const QByteArray end = "</oor:items>";
    if (!text.contains(end)) {
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            + end + "\n";
    }
    // Another language chosen before gives way to Japanese.
    QList<QByteArray> lines = text.split('\n');
    lines.removeIf([](const QByteArray& line) {
        return line.contains(
            "oor:path=\"/org.openoffice.Office.Linguistic/General\"><prop oor:name=\"UILocale\"");
    });
    text = lines.join('\n');
    text.insert(text.lastIndexOf(end), item + "\n");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qWarning("Kiotu: cannot set the office's language in %s", profile.c_str());
}

// The program's environment with TMPDIR naming folder.
std::vector<std::string> officeEnvironment(const std::string& folder)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0)
            env.emplace_back(*entry);
    }
    env.push_back("TMPDIR=" + folder);
    return env;
}

pid_t spawnOffice(const SheetOffice::Impl& impl)
{
    std::vector<std::string> args {
        OfficeProgram,
        "-env:UserInstallation=" + impl.profileUrl,
        "--norestore",
        "--nologo",
        "--nodefault",
        "--nolockcheck",
        "--nofirststartwizard",
        "--accept=pipe,name=" + impl.pipeName + ";urp;",
    };
    if (impl.options.display == SheetDisplay::Headless)
        args.push_back("--headless");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = officeEnvironment(impl.tempDir);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    bool endWithProgram = impl.options.endWithProgram;
    int profileLock = impl.profileLock;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        if (endWithProgram) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
        }
        std::signal(SIGPIPE, SIG_DFL); // the office gets the default back
        fcntl(profileLock, F_SETFD, 0); // the office holds its profile while it lives
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            // The office's own chatter stays out of the program's output.
            dup2(null, 1);
            dup2(null, 2);
        }
        execve(OfficeProgram, argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        throw EOleSysError(QStringLiteral("The spreadsheet application could not be started (%1)")
                               .arg(QString::fromLocal8Bit(strerror(errno))),
            HResult::ServerUnavailable);
    return pid;
}

} // namespace

namespace Uno {

rtl::OUString toOUString(const QString& text)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), text.size());
}

QString toQString(const rtl::OUString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getStr()), text.getLength());
}

rtl::OUString fileUrl(const QString& path)
{
    QString absolute = QFileInfo(path).absoluteFilePath();
    return toOUString(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded));
}

} // namespace Uno

bool SheetOffice::Impl::processAlive()
{
    if (ended)
        return false;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) {
        if (r == pid)
            waitStatus = status;
        ended = true;
        releaseProfile();
        return false;
    }
    return true;
}

void SheetOffice::Impl::recheck()
{
    if (!unanswered) {
        probe();
        return;
    }
    if (!processAlive())
        requireRunning();
    auto context = remote;
    bool finished = false;
    try {
        finished = runner.run([context] { context->getServiceManager(); }, options.callLimit);
    } catch (const css::lang::DisposedException& e) {
        raise(e, true);
    } catch (const css::uno::Exception& e) {
        raise(e, false);
    }
    if (!finished)
        raiseUnanswered(false);
    unanswered = false;
}

bool SheetOffice::Impl::unsavedWork()
{
    // One that never got as far as its desktop (its start ran past the
    // limit) holds no document.
    if (!desktop.is())
        return false;
    auto office = desktop;
    return call([office] {
        auto components = office->getComponents()->createEnumeration();
        while (components->hasMoreElements()) {
            auto component = components->nextElement();
            uno::Reference<util::XModifiable> document(component, uno::UNO_QUERY);
            if (document.is() && document->isModified())
                return Variant(true);
            // A document open read-only is never marked as changed, so
            // whether the seller changed it is not known.
            uno::Reference<frame::XStorable> file(component, uno::UNO_QUERY);
            if (file.is() && file->hasLocation() && file->isReadonly())
                return Variant(true);
        }
        return Variant(false);
    }).ToBool();
}

void SheetOffice::Impl::disconnect()
{
    auto link = bridge;
    bridge.clear();
    desktop.clear();
    remote.clear();
    if (!link.is())
        return;
    try {
        runner.run([link] { link->dispose(); }, options.callLimit);
    } catch (...) {
        // a connection already gone
    }
}

bool SheetOffice::Impl::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (processAlive()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void SheetOffice::Impl::releaseProfile()
{
    if (profileLock >= 0) {
        ::close(profileLock);
        profileLock = -1;
    }
}

void SheetOffice::Impl::requireRunning()
{
    if (!processAlive())
        throw EOleSysError(QStringLiteral("The spreadsheet application is not available: it has ended"),
            HResult::ServerUnavailable);
    if (unanswered)
        throw EOleSysError(
            QStringLiteral("The spreadsheet application does not answer: a call ran past its time limit"),
            HResult::ServerUnavailable);
}

void SheetOffice::Impl::probe()
{
    auto context = remote;
    run(
        [context] {
            context->getServiceManager();
            return Variant();
        },
        CallKind::Ordinary);
}

void SheetOffice::Impl::raise(const uno::Exception& e, bool disposed)
{
    // A killed office closes the pipe a moment before its process is gone.
    for (int i = 0; disposed && i < 20 && processAlive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!processAlive())
        throw EOleSysError(
            QStringLiteral("The spreadsheet application is not available: %1").arg(Uno::toQString(e.Message)),
            HResult::ServerUnavailable);
    if (disposed)
        throw EOleSysError(
            QStringLiteral("The object is no longer connected: %1").arg(Uno::toQString(e.Message)),
            HResult::Disconnected);
    throw EOleSysError(Uno::toQString(e.Message), HResult::Exception);
}

void SheetOffice::Impl::raiseUnanswered(bool save)
{
    unanswered = true;
    if (save)
        throw EOleSysError(QStringLiteral("The save did not finish within its time limit: whether the file "
                                          "holds it is not known"),
            HResult::Pending);
    throw EOleSysError(
        QStringLiteral("The spreadsheet application did not answer within the time limit"), HResult::Timeout);
}

SheetOffice::SheetOffice(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

std::shared_ptr<SheetOffice> SheetOffice::start(const Options& options)
{
    ignoreBrokenPipes();
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    std::string base = options.profileDir.empty() ? defaultProfileDir() : options.profileDir;
    std::string profile = takeProfile(base, impl->profileLock);
    impl->profileDir = profile;
    impl->tempDir = emptyTempFolder(profile);
    setInterfaceLanguage(profile);
    impl->profileUrl = Uno::toQString(Uno::fileUrl(QString::fromStdString(profile))).toStdString();
    impl->pipeName = uniquePipeName();
    impl->pid = spawnOffice(*impl);
    std::shared_ptr<SheetOffice> office(new SheetOffice(std::move(impl)));
    Impl& d = *office->m_impl;

    auto local = localContext();
    auto connector = connection::Connector::create(local);
    auto bridges = bridge::BridgeFactory::create(local);
    const rtl::OUString where
        = Uno::toOUString(QStringLiteral("pipe,name=%1").arg(QString::fromStdString(d.pipeName)));
    auto deadline = std::chrono::steady_clock::now() + options.startLimit;
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline)
            throw EOleSysError(QStringLiteral("The spreadsheet application did not start in time"),
                HResult::ServerUnavailable);
        int status = 0;
        if (waitpid(d.pid, &status, WNOHANG) == d.pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == ProfileCreatedExit) {
                d.pid = spawnOffice(d);
                continue;
            }
            d.ended = true;
            throw EOleSysError(QStringLiteral("The spreadsheet application ended while starting"),
                HResult::ServerUnavailable);
        }
        auto context = std::make_shared<uno::Reference<uno::XComponentContext>>();
        auto link = std::make_shared<uno::Reference<lang::XComponent>>();
        bool answered = false;
        try {
            answered = d.runner.run(
                [connector, bridges, where, context, link] {
                    try {
                        auto bridge = bridges->createBridge("", "urp", connector->connect(where), nullptr);
                        link->set(bridge, uno::UNO_QUERY);
                        context->set(bridge->getInstance("StarOffice.ComponentContext"), uno::UNO_QUERY);
                    } catch (const connection::NoConnectException&) {
                    }
                },
                std::chrono::milliseconds(5000));
        } catch (const uno::Exception&) {
        }
        if (answered && context->is()) {
            d.remote = *context;
            d.bridge = *link;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto remote = d.remote;
    auto desktop = std::make_shared<uno::Reference<frame::XDesktop2>>();
    d.call([remote, desktop] {
        *desktop = frame::Desktop::create(remote);
        return Variant();
    });
    d.desktop = *desktop;
    return office;
}

SheetOffice::~SheetOffice()
{
    Impl& d = *m_impl;
    bool unsaved = false;
    if (answering()) {
        try {
            unsaved = d.unsavedWork();
        } catch (const EOleSysError&) {
            unsaved = true; // not known: an office that answers is kept below
        }
    }
    if (answering()) {
        if (unsaved) {
            // The seller's work lives only in the office: it stays, with
            // its window, and the seller saves or drops it there.
            d.disconnect();
            d.releaseProfile();
            return;
        }
        auto desktop = d.desktop;
        auto asked = std::make_shared<bool>(false);
        try {
            d.runner.run(
                [desktop, asked] {
                    if (desktop.is())
                        *asked = desktop->terminate();
                },
                TerminateLimit);
        } catch (...) {
        }
        d.disconnect();
        if (*asked)
            d.waitForExit(TerminateLimit);
    }
    // One that does not answer, or did not end, is ended by its id.
    kill();
    d.releaseProfile();
}

pid_t SheetOffice::pid() const
{
    return m_impl->pid;
}

bool SheetOffice::running() const
{
    return m_impl->processAlive();
}

bool SheetOffice::answering() const
{
    return m_impl->processAlive() && !m_impl->unanswered && !processStopped(m_impl->pid);
}

int SheetOffice::waitStatus() const
{
    m_impl->processAlive();
    return m_impl->waitStatus;
}

const std::string& SheetOffice::profileDir() const
{
    return m_impl->profileDir;
}

bool SheetOffice::ownProfile(const std::string& profileDir)
{
    return access((profileDir + ProfileLockName).c_str(), F_OK) == 0;
}

bool SheetOffice::profileHeld(const std::string& profileDir, struct timespec* since)
{
    int fd = ::open((profileDir + ProfileLockName).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    struct stat info { };
    if (since && fstat(fd, &info) == 0)
        *since = info.st_mtim;
    ::close(fd);
    return held;
}

void SheetOffice::kill()
{
    Impl& d = *m_impl;
    if (d.ended)
        return;
    if (!d.processAlive())
        return;
    ::kill(d.pid, SIGKILL);
    int status = 0;
    if (waitpid(d.pid, &status, 0) == d.pid)
        d.waitStatus = status;
    d.ended = true;
    d.releaseProfile();
}

const SheetOffice::Options& SheetOffice::options() const
{
    return m_impl->options;
}

void SheetOffice::setLimits(std::chrono::milliseconds call, std::chrono::milliseconds document)
{
    m_impl->options.callLimit = call;
    m_impl->options.documentLimit = document;
}
