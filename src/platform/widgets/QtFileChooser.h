#pragma once

#include "platform/browser/FileChooser.h"

// The browser's file dialog as a window of its own (FileChooserDialog).
class QtFileChooser : public FileChooser {
public:
    void open(std::function<void(const QString& path)> done) override;
};
