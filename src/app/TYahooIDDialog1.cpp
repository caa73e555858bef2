/*
 * Builds the ID and password dialog and writes accepted values back through the two AnsiString
 * pointers passed to the constructor. The edits start filled from those strings unless either one
 * equals IDUnsetMarker. The repeat field always starts empty, so every OK needs the password typed
 * a second time. OKBtnClick checks that an ID and a password are present and that both password
 * fields match, then stores both and closes with result 1.
 */
#include "app/TYahooIDDialog1.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"

const AnsiString IDUnsetMarker = "0000";

// Both pointers are dereferenced without a check here and written in OKBtnClick, so they must be
// non-null and outlive the dialog.
TYahooIDDialog1::TYahooIDDialog1(QWidget* Owner, AnsiString* id, AnsiString* password)
    : QDialog(Owner)
    , IdText(id)
    , PasswordText(password)
{
    setObjectName(QStringLiteral("YahooIDDialog"));
    setWindowTitle(QStringLiteral("ID設定"));
    setFixedSize(294, 235);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 294, 235);
    Image1->setScaledContents(true);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 278, 170);

    // Each label sits at its top and its edit 20 pixels below, at tops of 20, 70 and 120.
    ID = addEdit("ID", QStringLiteral("YahooID"), Label1, 20, false);
    Password1 = addEdit("Password1", QStringLiteral("パスワード"), Label2, 70, true);
    Password2 = addEdit("Password2", QStringLiteral("パスワード再入力"), Label3, 120, true);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(62, 192, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(158, 192, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(OKBtn); });
    // Cancel, Esc and the window's close end the dialog with nothing stored.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Tab starts at OK, goes to Cancel, then moves through the three edits.
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, ID);
    setTabOrder(ID, Password1);
    setTabOrder(Password1, Password2);

    // If either stored value is the marker, both edits stay empty.
    if (*IdText != IDUnsetMarker && *PasswordText != IDUnsetMarker) {
        ID->setText(Cp932::toUnicode(*IdText));
        Password1->setText(Cp932::toUnicode(*PasswordText));
    }
    Password2->clear();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QLineEdit* TYahooIDDialog1::addEdit(
    const char* name, const QString& label, QLabel*& labelWidget, int top, bool masked)
{
    // The dialog font is copied at 16 pixels and used only for the edits.
    QFont font = this->font();
    font.setPixelSize(16);

    labelWidget = new QLabel(label, this);
    // Label object names follow the edit's name, such as "Label_ID".
    labelWidget->setObjectName(QStringLiteral("Label_%1").arg(QString::fromLatin1(name)));
    labelWidget->setGeometry(24, top, 246, 18);

    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(24, top + 20, 246, 24);
    edit->setFont(font);
    // no input method: the site's ID and password are typed in ASCII
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // '*'
    }
    labelWidget->setBuddy(edit);
    return edit;
}

void TYahooIDDialog1::OKBtnClick(QObject*)
{
    if (ID->text().isEmpty()) {
        ShowMessage(QStringLiteral("YahooIDが入力されていません"));
        return;
    }
    if (Password1->text().isEmpty()) {
        ShowMessage(QStringLiteral("パスワードが入力されていません"));
        return;
    }
    // An exact comparison of the two texts; any difference, even in case, is a mismatch.
    if (Password1->text() != Password2->text()) {
        ShowMessage(QStringLiteral("パスワードが一致しません"));
        return;
    }
    *IdText = Cp932::fromUnicode(ID->text());
    *PasswordText = Cp932::fromUnicode(Password1->text());
    // Result 1, the same value as mrOk; Cancel ends through QDialog::reject with 0.
    done(1);
}
