#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The one process-wide sink; tests install theirs, the program none.
MessageSink* g_sink = nullptr;

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

int showWithQt(const MessageRecord& m)
{
    QMessageBox box(qtIcon(m.icon), m.caption, m.text);
    switch (m.buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        return m.buttons == MessageButtons::YesNo ? IDNO : IDOK;
    }
}

int deliver(const MessageRecord& m)
{
    return g_sink ? g_sink->show(m) : showWithQt(m);
}

} // namespace

void SetMessageSink(MessageSink* sink)
{
    g_sink = sink;
}

QString ApplicationTitle()
{
    QString title = QApplication::applicationName();
    return title.isEmpty() ? QStringLiteral("Kiotu") : title;
}

void ShowMessage(const QString& text)
{
    MessageRecord m;
    m.text = text;
    m.caption = ApplicationTitle();
    m.plain = true;
    deliver(m);
}

int MessageBox(const QString& text, const QString& caption, MessageIcon icon, MessageButtons buttons)
{
    MessageRecord m;
    m.text = text;
    m.caption = caption;
    m.icon = icon;
    m.buttons = buttons;
    return deliver(m);
}
