/*
 * Holds the process-wide open dialog: the installed one, which is not owned, or else a static
 * dialog whose chooseOpenFile returns false, as a cancelled dialog would.
 */
#include "platform/vcl/FileDialog.h"

namespace {

FileDialog* g_installed = nullptr;

class CancelledDialog : public FileDialog {
public:
    bool chooseOpenFile(const AnsiString&, const QString&, AnsiString&) override { return false; }
};

} // namespace

FileDialog& FileDialog::current()
{
    if (g_installed)
        return *g_installed;
    static CancelledDialog cancelled;
    return cancelled;
}

void FileDialog::setCurrent(FileDialog* dialog)
{
    g_installed = dialog;
}

FileDialog* FileDialog::installed()
{
    return g_installed;
}
