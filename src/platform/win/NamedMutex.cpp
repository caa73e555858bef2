#include "platform/win/NamedMutex.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

constexpr char kFrontRequest[] = "front\n";
constexpr char kFrontDone[] = "done\n";

// The user's own runtime folder; else the shared temporary folder, where
// the names carry the user id so that users do not block each other.
QString basePath(const QString& name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder + QLatin1Char('/') + name;
    return QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-%1").arg(getuid());
}

} // namespace

NamedMutex::NamedMutex(const QString& name)
    : m_name(name)
{
}

NamedMutex::~NamedMutex()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString NamedMutex::LockPath(const QString& name)
{
    return basePath(name) + QStringLiteral(".lock");
}

QString NamedMutex::ServerName(const QString& name)
{
    return basePath(name) + QStringLiteral(".socket");
}

bool NamedMutex::IsHeld() const
{
    return m_lock && m_lock->isLocked();
}

bool NamedMutex::Open() const
{
    if (IsHeld())
        return false;
    // Taking the lock for a moment tells whether anyone holds it; a lock
    // of a process that died is removed by the attempt.
    QLockFile probe(LockPath(m_name));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

bool NamedMutex::Create()
{
    if (IsHeld())
        return true;
    auto lock = std::make_unique<QLockFile>(LockPath(m_name));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);

    // The socket of a holder that died may still be there; the lock says
    // it is ours now.
    QLocalServer::removeServer(ServerName(m_name));
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(ServerName(m_name)))
        QObject::connect(m_server.get(), &QLocalServer::newConnection, [this] { acceptRequests(); });
    else
        qWarning("Kiotu: cannot listen on %s: %s", qPrintable(ServerName(m_name)),
            qPrintable(m_server->errorString()));
    return true;
}

void NamedMutex::OnFrontRequest(std::function<void()> handler)
{
    m_onFront = std::move(handler);
}

void NamedMutex::acceptRequests()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine())
                return;
            // Only the one request is understood; anything else is dropped.
            if (socket->readLine(64) == kFrontRequest && m_onFront)
                m_onFront();
            socket->write(kFrontDone);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

bool NamedMutex::AskOwnerToFront(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(m_name));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kFrontRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(64) == kFrontDone;
}
