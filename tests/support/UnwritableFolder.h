#pragma once

#include <QString>

// Makes a folder that nothing may be created in, renamed in or removed
// from while it lives, and writable again when it ends. The superuser
// writes into any folder whatever its mode, so for it the folder is made
// immutable instead.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& path);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    // False when the folder could not be made unwritable.
    bool made() const { return m_made; }

private:
    bool setImmutable(bool on) const;

    QString m_path;
    bool m_immutable = false;
    bool m_made = false;
};
