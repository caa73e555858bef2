#pragma once

#include <functional>

#include <QDialog>

class QLineEdit;

// The browser's file dialog as the program knows it: a top-level window
// titled "アップロードするファイルの選択" with a file-name field (Alt+N).
// Enter (the default button) with the path of an existing file hands it on
// and closes the dialog; with any other text the field is emptied and the
// dialog stays open, as a file dialog does for a name it cannot find. Esc
// or closing hands on nothing. Copying from the empty field empties the
// clipboard, so a caller that pastes a path, presses Enter and then copies
// the field back can tell a taken file (the dialog gone, the clipboard
// untouched) from a refused one. It stands in for Chromium's own chooser,
// which the server intercepts.
class FileChooserDialog : public QDialog {
public:
    // done(path) runs once, with "" when the dialog was cancelled.
    explicit FileChooserDialog(std::function<void(const QString& path)> done);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accept() override;
    void finish(const QString& path);

    QLineEdit* m_fileName;
    std::function<void(const QString&)> m_done;
};
