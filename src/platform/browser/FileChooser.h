#pragma once

#include <functional>

#include <QString>

// Where a page's file input asks for its file: the browser's file dialog,
// which stands in for Chromium's own chooser (the server intercepts it).
// The program installs the desktop's dialog (platform/widgets); without it
// every choice is cancelled at once.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // Shows the dialog without blocking; done(path) runs once, with "" when
    // the dialog was cancelled.
    virtual void open(std::function<void(const QString& path)> done) = 0;

    // The title of the desktop's dialog, by which callers find its window.
    static const char* const Title;

    static FileChooser& current();
    // Installs a chooser (not owned; nullptr: back to the default).
    static void setCurrent(FileChooser* chooser);
    // The chooser installed by setCurrent; nullptr when none is.
    static FileChooser* installed();
};
