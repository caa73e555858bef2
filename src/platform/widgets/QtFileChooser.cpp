/*
 * Opens a FileChooserDialog without blocking and brings it to the front; the dialog deletes itself
 * on close.
 */
#include "platform/widgets/QtFileChooser.h"

#include "platform/widgets/FileChooserDialog.h"

void QtFileChooser::open(std::function<void(const QString& path)> done)
{
    auto* dialog = new FileChooserDialog(std::move(done));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
