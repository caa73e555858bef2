/*
 * Chooses the clipboard behind GetClipboardText and SetClipboardText: the one installed by
 * setCurrent, which is not owned, or else an in-memory OwnClipboard made on first use.
 */
#include "platform/win/Clipboard.h"

namespace {

Clipboard* g_installed = nullptr;

// A clipboard of the program's own, for a program without a desktop.
class OwnClipboard : public Clipboard {
public:
    QString text() override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    QString m_text;
};

} // namespace

Clipboard& Clipboard::current()
{
    if (g_installed)
        return *g_installed;
    // Text held here stays in the program and is not passed to a clipboard installed later.
    static OwnClipboard own;
    return own;
}

void Clipboard::setCurrent(Clipboard* clipboard)
{
    g_installed = clipboard;
}

Clipboard* Clipboard::installed()
{
    return g_installed;
}

QString GetClipboardText()
{
    return Clipboard::current().text();
}

void SetClipboardText(const QString& text)
{
    Clipboard::current().setText(text);
}
