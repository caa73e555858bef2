#include "tests/support/SheetSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/ole/OleServerRegistry.h"
#include "platform/sheet/SheetServer.h"

namespace {

QString profileDir()
{
    QString build = qEnvironmentVariable("KIOTU_BUILD_DIR", QDir::tempPath());
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    return QDir(build).filePath(QStringLiteral("sheet-profiles/") + program);
}

} // namespace

SheetSession::SheetSession()
{
    options.display = SheetDisplay::Headless;
    options.profileDir = profileDir().toStdString();
    options.endWithProgram = true;
    options.startLimit = std::chrono::milliseconds(180000); // a busy test machine starts offices slowly
    SheetServerOptions server;
    server.officeSource = [this] { return office(); };
    RegisterSheetServer(server);
}

SheetSession::~SheetSession()
{
    OleServerRegistry::instance().unregisterServer("Excel.Application");
    if (m_office && m_office->running())
        m_office->kill(); // a test office holds nothing worth a clean exit
    m_office.reset();
}

std::shared_ptr<SheetOffice> SheetSession::office()
{
    // One that does not answer (stopped, or a call ran past its limit) is
    // ended by its id and replaced, as the program's own server does.
    if (m_office && m_office->running() && !m_office->answering())
        m_office->kill();
    if (!m_office || !m_office->running()) {
        m_office = SheetOffice::start(options);
        ++m_starts;
    }
    return m_office;
}

QString SheetSession::path(const QString& name) const
{
    return QDir(m_folder.path()).filePath(name);
}

QString SheetSession::copyFixture(const QString& name) const
{
    // The source tree from the test environment, else from where this file was built.
    QString root = qEnvironmentVariable("KIOTU_SOURCE_DIR",
        QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../..")));
    QString source = QDir(root).filePath(QStringLiteral("tests/sheet/data/") + name);
    QString target = path(name);
    QFile::remove(target);
    QFile::copy(source, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}
