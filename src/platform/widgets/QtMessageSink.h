#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/vcl/Dialogs.h"

// The program's messages as modal Qt message boxes. Each belongs to the
// program's active window, else to the owner (the bar), and so opens above
// it, in the middle of the screen. A system-modal box also stays above
// every other program's window while the user works in them.
class QtMessageSink : public MessageSink {
public:
    int show(const MessageRecord& message) override;

    // The window a box belongs to when none of the program's is active
    // (nullptr: none).
    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    QPointer<QWidget> m_owner;
};
