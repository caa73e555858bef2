/*
 * Points XDG_CONFIG_HOME at a temporary folder for the object's life, remembering both the old
 * value and whether it was set at all.
 */
#include "tests/support/ScopedDataFolder.h"

#include <QDir>

#include "tests/support/FileBytes.h"

ScopedDataFolder::ScopedDataFolder()
    : m_old(qgetenv("XDG_CONFIG_HOME"))
    , m_hadOld(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QDir(m_config.path()).mkpath(QStringLiteral("Kiotu"));
}

ScopedDataFolder::~ScopedDataFolder()
{
    // An unset variable is unset again, not restored as empty.
    if (m_hadOld)
        qputenv("XDG_CONFIG_HOME", m_old);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

std::string ScopedDataFolder::path() const
{
    return m_config.path().toStdString() + "/Kiotu/";
}

void ScopedDataFolder::copySample(const std::string& name) const
{
    const std::string source = std::string(qgetenv("KIOTU_SOURCE_DIR").constData()) + "/data/";
    // A source file that cannot be read is written as an empty file.
    writeAll(path() + name, readAll(source + name));
}
