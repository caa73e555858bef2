/*
 * Reads and writes text through an X11ClipboardOwner when one connects on an xcb display, and
 * otherwise through Qt's clipboard; with no GUI application both give an empty text and writes are
 * dropped.
 */
#include "platform/widgets/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/win/X11ClipboardOwner.h"

namespace {

QClipboard* desktopClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

QtClipboard::QtClipboard() = default;

QtClipboard::~QtClipboard() = default;

// Made on first use, on the display Qt shows its windows on.
X11ClipboardOwner* QtClipboard::owner()
{
    // The owner is tried once: if it cannot connect, m_owner stays null and Qt is used from then
    // on. While there is no GUI application m_ownerTried stays false, so a later call tries again.
    if (!m_ownerTried && desktopClipboard() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_ownerTried = true;
        auto owner = std::make_unique<X11ClipboardOwner>();
        if (owner->connected())
            m_owner = std::move(owner);
    }
    return m_owner.get();
}

QString QtClipboard::text()
{
    if (X11ClipboardOwner* own = owner()) {
        // An empty optional means the owner has no text to give, so Qt's is read.
        if (std::optional<QString> held = own->text())
            return *held;
    }
    QClipboard* clipboard = desktopClipboard();
    return clipboard ? clipboard->text() : QString();
}

void QtClipboard::setText(const QString& text)
{
    // When offer returns false, the text goes to Qt's clipboard instead.
    if (X11ClipboardOwner* own = owner(); own && own->offer(text))
        return;
    if (QClipboard* clipboard = desktopClipboard())
        clipboard->setText(text);
}
