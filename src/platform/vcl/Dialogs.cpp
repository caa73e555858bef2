#include "platform/vcl/Dialogs.h"

#include <cstdio>

#include <QCoreApplication>

namespace {

MessageSink* g_installed = nullptr;

// Without a window to show it in: the message goes to the error output and
// is answered as if the seller had pressed the default button.
class ErrorOutputSink : public MessageSink {
public:
    int show(const MessageRecord& m) override
    {
        std::fprintf(stderr, "%s: %s\n", m.caption.toUtf8().constData(), m.text.toUtf8().constData());
        return m.buttons == MessageButtons::YesNo ? IDNO : IDOK;
    }
};

} // namespace

MessageSink& MessageSink::current()
{
    if (g_installed)
        return *g_installed;
    static ErrorOutputSink errorOutput;
    return errorOutput;
}

void MessageSink::setCurrent(MessageSink* sink)
{
    g_installed = sink;
}

MessageSink* MessageSink::installed()
{
    return g_installed;
}

QString ApplicationTitle()
{
    QString title = QCoreApplication::applicationName();
    return title.isEmpty() ? QStringLiteral("Kiotu") : title;
}

void ShowMessage(const QString& text)
{
    MessageRecord m;
    m.text = text;
    m.caption = ApplicationTitle();
    m.plain = true;
    MessageSink::current().show(m);
}

int MessageBox(const QString& text, const QString& caption, MessageIcon icon, MessageButtons buttons,
    MessageModality modality)
{
    MessageRecord m;
    m.text = text;
    m.caption = caption;
    m.icon = icon;
    m.buttons = buttons;
    m.modality = modality;
    return MessageSink::current().show(m);
}
