#pragma once

#include <functional>
#include <memory>

#include <QString>

class QLocalServer;
class QLockFile;

// A mutex named across the user's processes, for the program's
// single-instance rule ("Kiotu"). It is a lock file in $XDG_RUNTIME_DIR
// (else in the temporary folder, named with the user id); a lock left by a
// process that died counts as free. The holder also listens on a local socket of the same name, so a
// second start can ask it to come to the front.
//
// First start:                         Second start:
//   NamedMutex mutex("Kiotu");           NamedMutex mutex("Kiotu");
//   mutex.Create();                      if (mutex.Open()) {
//   mutex.OnFrontRequest([&] {               mutex.AskOwnerToFront();
//       raise the main window });            return 0; }
//
// The holder keeps the object alive for the life of the process; the
// destructor releases the lock and stops listening.
class NamedMutex {
public:
    explicit NamedMutex(const QString& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when another object or process holds the mutex.
    bool Open() const;
    // Takes the mutex and starts listening; false when it is held elsewhere.
    bool Create();
    bool IsHeld() const;

    // Called on the GUI thread whenever another start asks the holder to come
    // to the front.
    void OnFrontRequest(std::function<void()> handler);
    // Asks the holder to come to the front; true when it answered within
    // `timeoutMs` (it then has run its handler).
    bool AskOwnerToFront(int timeoutMs = 2000) const;

    // Where the lock file and the socket of `name` are.
    static QString LockPath(const QString& name);
    static QString ServerName(const QString& name);

private:
    void acceptRequests();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onFront;
};
