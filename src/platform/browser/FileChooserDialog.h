#pragma once

#include <functional>

#include <QDialog>

class QLineEdit;

// The browser's file dialog as the program knows it: a top-level window
// titled "アップロードするファイルの選択" with a file-name field (Alt+N).
// Enter (the default button) hands the typed path on; Esc or closing
// hands on nothing. It stands in for Chromium's own chooser, which the
// server intercepts.
class FileChooserDialog : public QDialog {
public:
    // done(path) runs once, with "" when the dialog was cancelled.
    explicit FileChooserDialog(std::function<void(const QString& path)> done);

    static const char* const Title;

private:
    void finish(const QString& path);

    QLineEdit* m_fileName;
    std::function<void(const QString&)> m_done;
};
