#include "platform/win/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QString() : withoutTrailingSlash(home);
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString configFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.startsWith(QLatin1Char('/')))
        return withoutTrailingSlash(config);
    QString home = homeFolder();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/..." or an absolute path,
// the last entry winning as when xdg-user-dir sources the file); a missing
// file or entry, or one of another form, gives ~/Documents.
QString documentsFolder()
{
    QString home = homeFolder();
    if (home.isEmpty())
        return QString();
    QString fallback = home + QStringLiteral("/Documents");
    QString config = configFolder();
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (config.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fallback;
    static const QRegularExpression entry(QStringLiteral("^\\s*XDG_DOCUMENTS_DIR\\s*=\\s*\"(.*)\"\\s*$"));
    QString found;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QRegularExpressionMatch m = entry.match(in.readLine());
        if (m.hasMatch())
            found = m.captured(1); // the last entry wins, as in a shell
    }
    if (found.startsWith(QStringLiteral("$HOME")))
        found = home + found.mid(5);
    else if (!found.startsWith(QLatin1Char('/')))
        return fallback;
    return withoutTrailingSlash(found);
}

} // namespace

bool SHGetSpecialFolderPath(int csidl, AnsiString& path)
{
    QString folder;
    if (csidl == CSIDL_APPDATA)
        folder = configFolder();
    else if (csidl == CSIDL_PERSONAL)
        folder = documentsFolder();
    if (folder.isEmpty())
        return false;
    path = QFile::encodeName(folder).toStdString();
    return true;
}
