/*
 * Shows a MessageRecord in a modal QMessageBox and maps the answer to the ID codes from the
 * Dialogs header. Two switches translate the icon and button set, and the box centres itself on
 * its owner's screen once shown.
 */
#include "platform/widgets/QtMessageSink.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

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
    // Any other icon shows none.
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons qtButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    // Any other button set, Ok included, shows Ok alone.
    default:
        return QMessageBox::Ok;
    }
}

// A message box in the middle of its screen rather than over its owner
// (the bar, which may stand at the screen's edge or below it).
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        // Moving after the base showEvent uses the box's laid-out size.
        QMessageBox::showEvent(event); // takes its final size
        QWidget* owner = parentWidget();
        // Without an owner screen the primary screen is used; with no screen at all the box stays
        // where Qt placed it.
        QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    }
};

} // namespace

int QtMessageSink::show(const MessageRecord& m)
{
    QWidget* owner = QApplication::activeWindow();
    // m_owner is a QPointer, so a deleted owner reads as nullptr and the box has no parent.
    if (!owner)
        owner = m_owner;
    CentredMessageBox box(qtIcon(m.icon), m.caption, m.text, qtButtons(m.buttons), owner);
    if (m.modality == MessageModality::System)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        // Ok and other results, such as closing the box, end here: closing a YesNo box gives IDNO,
        // any other set IDOK.
        return m.buttons == MessageButtons::YesNo ? IDNO : IDOK;
    }
}
