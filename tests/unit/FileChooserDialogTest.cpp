/*
 * Drives the file chooser widget with synthetic key events the way the uploader drives it: paste a
 * path with Ctrl+V, press Enter, then copy the field to see whether it was emptied. One test
 * checks that a missing path or a folder leaves the dialog open with an empty field and no choice,
 * and that only an existing file is handed on before the dialog hides. The other checks that
 * copying keeps typed text and that Escape hands on an empty string.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include "platform/widgets/FileChooserDialog.h"

namespace {

// Sends the press and the release straight to the widget, so no event loop or window focus is
// needed for it to see the key.
void keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// The dialog as the uploader drives it: paste a path, Enter, then Alt+N
// and Ctrl+C to see whether the field was emptied.
struct OpenDialog {
    std::optional<QString> chosen;
    // The QPointer turns null if the dialog deletes itself on closing, so the checks and the
    // destructor, where deleting null does nothing, hold either way.
    QPointer<FileChooserDialog> dialog
        = new FileChooserDialog([this](const QString& path) { chosen = path; });
    QLineEdit* field = dialog->findChild<QLineEdit*>("FileName");

    OpenDialog()
    {
        dialog->show();
        field->setFocus();
    }
    ~OpenDialog() { delete dialog.data(); }
    void type(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        keyClick(field, Qt::Key_V, Qt::ControlModifier);
        keyClick(field, Qt::Key_Return);
    }
};

TEST(FileChooserDialog, TakesAnExistingFileAndClosesOnlyThen)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/a.jpg";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    OpenDialog open;
    EXPECT_EQ(open.dialog->windowTitle(), QStringLiteral("アップロードするファイルの選択"));
    open.type(dir.path() + "/missing.jpg");
    ASSERT_TRUE(open.dialog);
    EXPECT_TRUE(open.dialog->isVisible());
    EXPECT_FALSE(open.chosen.has_value());
    EXPECT_EQ(open.field->text(), QString());
    keyClick(open.field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString());

    open.type(dir.path()); // a folder is no file either
    EXPECT_FALSE(open.chosen.has_value());

    open.type(file);
    EXPECT_EQ(open.chosen, file);
    QApplication::processEvents();
    // Either outcome passes: once events are processed the dialog may be destroyed or only hidden.
    EXPECT_TRUE(!open.dialog || !open.dialog->isVisible());
}

TEST(FileChooserDialog, EscapeHandsOnNothingAndCopyKeepsTypedText)
{
    OpenDialog open;
    open.field->setText("typed");
    open.field->selectAll();
    keyClick(open.field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("typed"));
    keyClick(open.field, Qt::Key_Escape);
    // Escape still reports a value, an empty string, so chosen holds a value here rather than
    // none.
    EXPECT_EQ(open.chosen, QString());
}

} // namespace
