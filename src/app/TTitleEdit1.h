#pragma once

#include <QDialog>

#include "platform/vcl/AnsiString.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The title dialog "商品タイトル編集": shown by the upload command for a
// workbook title longer than the site takes, with a ruler that marks 10,
// 20 and 30 full-width characters and a line the title must not cross.
// OK ("修正完了") takes the corrected title when it fits in Limit bytes of
// its 8-bit form (the measure the command applies); Cancel leaves the
// title as it was read.
class TTitleEdit1 : public QDialog {
    Q_OBJECT

public:
    explicit TTitleEdit1(QWidget* Owner);

    // Puts Title into the edit.
    void FormShow(QObject* Sender = nullptr);
    // Too long a text does nothing; else Title takes it and the dialog
    // closes with the modal result 1.
    void Button1Click(QObject* Sender = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* LabeledEdit1Label;
    QLineEdit* LabeledEdit1;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Image2;
    QLabel* Image3;
    QLabel* Image4;
    QFrame* Bevel1;
    QLabel* Label2;
    QFrame* Panel1;
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* Label6;

    AnsiString Title;
    int Limit = 0;

    // The modal results of the class library's dialogs.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // Esc and the window's close are the cancel button's.
    void reject() override { done(mrCancel); }

protected:
    void showEvent(QShowEvent* event) override;
};
