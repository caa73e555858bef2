#include "platform/widgets/QtFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include "platform/vcl/Cp932.h"

namespace {

// The class library's filter "description|patterns" as a Qt name filter;
// the patterns are matched in either case, as the platform's dialog does.
QString nameFilter(const QString& filter)
{
    QString description = filter.section('|', 0, 0);
    QStringList patterns;
    for (const QString& p : filter.section('|', 1, 1).split(';', Qt::SkipEmptyParts))
        patterns << p.toLower() << p.toUpper();
    patterns.removeDuplicates();
    return QStringLiteral("%1 (%2)").arg(description, patterns.join(' '));
}

} // namespace

bool QtFileDialog::chooseOpenFile(const AnsiString& folder, const QString& filter, AnsiString& file)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that is not there is let through: the caller
    // tells the seller so.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (folder.empty())
        dialog.setOptions(QFileDialog::Options());
    else
        dialog.setDirectory(Cp932::toUnicode(folder));
    dialog.setNameFilter(nameFilter(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    file = Cp932::fromUnicode(QDir::toNativeSeparators(dialog.selectedFiles().first()));
    return true;
}
