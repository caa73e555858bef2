#pragma once

#include <QDialog>

#include "platform/vcl/AnsiString.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The not-set marker of YAHOO_ID and PASSWORD ("0000").
extern const AnsiString IDUnsetMarker;

// The account dialog "ID設定": the site ID and the password typed twice.
// Created per use with the caller's two texts, which prefill the boxes
// (unless either is the not-set marker) and receive the typed values when
// OK passes its checks.
class TYahooIDDialog1 : public QDialog {
    Q_OBJECT

public:
    TYahooIDDialog1(QWidget* Owner, AnsiString* id, AnsiString* password);

    // The checks of OK, in order; a failure shows its message and keeps
    // the dialog open with what was typed.
    void OKBtnClick(QObject* Sender = nullptr);

    QLabel* Image1;
    QFrame* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* ID;
    QLineEdit* Password1;
    QLineEdit* Password2;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    AnsiString* IdText;
    AnsiString* PasswordText;

private:
    QLineEdit* addEdit(const char* name, const QString& label, QLabel*& labelWidget, int top, bool masked);
};
