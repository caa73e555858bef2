#pragma once

#include <memory>

#include "platform/win/Clipboard.h"

class X11ClipboardOwner;

// The desktop's clipboard through Qt (empty while there is no GUI
// application). On X11 the program's texts are held by an
// X11ClipboardOwner, which answers other programs while the program's own
// thread is busy; Qt reads and holds what others copy.
class QtClipboard : public Clipboard {
public:
    QtClipboard();
    ~QtClipboard() override;

    QString text() override;
    void setText(const QString& text) override;

private:
    X11ClipboardOwner* owner();

    std::unique_ptr<X11ClipboardOwner> m_owner;
    bool m_ownerTried = false;
};
