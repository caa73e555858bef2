#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "platform/vcl/AnsiString.h"

// A picture folder in a temporary directory: its files by name, the folder
// and its files as the commands name them (CP932), and the pictures already
// sent, which the commands move into its "zzz.zzz" folder.
struct PictureFolder {
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.path() + "/" + name; }
    // The folder itself when `name` is empty.
    AnsiString ansi(const QString& name = QString()) const;
    // Writes a file of these bytes (by default the start of a JPEG file);
    // the test fails when it cannot.
    void write(const QString& name, const QByteArray& bytes = Jpeg) const;

    static inline const QByteArray Jpeg = QByteArray("\xFF\xD8\xFF\xE0jpeg", 8);
    bool has(const QString& name) const;
    // True when the picture was moved to the sent pictures.
    bool done(const QString& name) const;
};
