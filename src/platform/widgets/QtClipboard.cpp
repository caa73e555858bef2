#include "platform/widgets/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

QClipboard* desktopClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

QString QtClipboard::text()
{
    QClipboard* clipboard = desktopClipboard();
    return clipboard ? clipboard->text() : QString();
}

void QtClipboard::setText(const QString& text)
{
    if (QClipboard* clipboard = desktopClipboard())
        clipboard->setText(text);
}
