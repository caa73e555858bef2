/*
 * Gives a temporary picture folder's files as paths, as CP932 names and as presence checks.
 */
#include "tests/support/PictureFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "platform/vcl/Cp932.h"

AnsiString PictureFolder::ansi(const QString& name) const
{
    return Cp932::fromUnicode(name.isEmpty() ? dir.path() : path(name));
}

void PictureFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(path(name));
    // ASSERT_TRUE returns from this function on failure, so nothing is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
}

bool PictureFolder::has(const QString& name) const
{
    return QFileInfo::exists(path(name));
}

bool PictureFolder::done(const QString& name) const
{
    return has("zzz.zzz/" + name);
}
