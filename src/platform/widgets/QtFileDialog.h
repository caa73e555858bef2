#pragma once

#include "platform/vcl/FileDialog.h"

// The open dialog as a modal Qt file dialog over the active window.
class QtFileDialog : public FileDialog {
public:
    bool chooseOpenFile(const AnsiString& folder, const QString& filter, AnsiString& file) override;
};
