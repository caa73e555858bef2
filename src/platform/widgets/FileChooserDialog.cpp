/*
 * Builds a one-field dialog that hands a typed path to the done callback. Enter goes through
 * accept, which takes only an existing file; Cancel, Esc and closing the window reach finish with
 * "". finish runs done at most once and then closes the window, which deletes itself because of
 * WA_DeleteOnClose.
 */
#include "platform/widgets/FileChooserDialog.h"

#include "platform/browser/FileChooser.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FileChooserDialog::FileChooserDialog(std::function<void(const QString& path)> done)
    : m_fileName(new QLineEdit(this))
    , m_done(std::move(done))
{
    setWindowTitle(QString::fromUtf8(FileChooser::Title));
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FileChooserDialog"));
    m_fileName->setObjectName(QStringLiteral("FileName"));
    auto* label = new QLabel(QStringLiteral("ファイル名(&N):"), this);
    label->setBuddy(m_fileName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Open)->setText(QStringLiteral("開く(&O)"));
    buttons->button(QDialogButtonBox::Open)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_fileName, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(480, 110);
    // The filter lets eventFilter see copy key presses in the field.
    m_fileName->installEventFilter(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FileChooserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { finish(QString()); });
    // Esc and closing emit rejected, while Cancel's own signal is connected above; both lead to
    // finish("").
    connect(this, &QDialog::rejected, this, [this] { finish(QString()); });
}

void FileChooserDialog::accept()
{
    const QString path = m_fileName->text();
    // Any text that names no regular file, a folder or an empty field included, clears the field
    // and keeps the dialog open without calling done.
    if (!QFileInfo(path).isFile()) {
        m_fileName->clear();
        m_fileName->setFocus();
        return;
    }
    finish(path);
}

bool FileChooserDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fileName && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) && m_fileName->text().isEmpty()) {
        // The empty field copies as an empty clipboard, and the key press is consumed.
        QGuiApplication::clipboard()->setText(QString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FileChooserDialog::finish(const QString& path)
{
    if (m_done) {
        // done is moved out and cleared before it runs, so the rejected signal or any later call
        // finds nothing to run.
        auto done = std::move(m_done);
        m_done = nullptr;
        done(path);
    }
    if (isVisible())
        hide();
    close();
}
