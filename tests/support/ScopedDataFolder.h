#pragma once

#include <string>

#include <QByteArray>
#include <QTemporaryDir>

// A per-user data folder of the test's own: XDG_CONFIG_HOME points at a
// temporary folder holding "Kiotu/" while the object lives, and back at
// what it was after.
class ScopedDataFolder {
public:
    ScopedDataFolder();
    ~ScopedDataFolder();
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

    // The configuration folder (XDG_CONFIG_HOME), without "/" at the end.
    QString configHome() const { return m_config.path(); }
    // The program's data folder, ending in "/Kiotu/".
    std::string path() const;
    // Copies a file of the source tree's data/ folder into it.
    void copySample(const std::string& name) const;

private:
    QTemporaryDir m_config;
    QByteArray m_old;
    bool m_hadOld;
};
