#include "platform/win/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QString GetClipboardText()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QString();
    return QGuiApplication::clipboard()->text();
}

void SetClipboardText(const QString& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(text);
}
