#pragma once

#include <QString>

#include "platform/vcl/AnsiString.h"

// The open dialog: the program installs the desktop's (platform/widgets);
// without it every dialog is cancelled.
class FileDialog {
public:
    virtual ~FileDialog() = default;

    // folder: where the dialog starts ("" for no folder and no options);
    // filter: the class library's "description|patterns". A typed name of
    // a file that is not there is let through. False when cancelled.
    virtual bool chooseOpenFile(const AnsiString& folder, const QString& filter, AnsiString& file) = 0;

    static FileDialog& current();
    // Installs a dialog (not owned; nullptr: back to the default).
    static void setCurrent(FileDialog* dialog);
    // The dialog installed by setCurrent; nullptr when none is.
    static FileDialog* installed();
};
