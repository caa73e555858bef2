#pragma once

#include <functional>

class IECtrl;
class QDialog;

// The description add-on: a small modal dialog in which the seller types a
// text that is appended to the description field of the listing or
// relisting form the browser shows (the field named by SHOUHIN_SETUMEI in
// FieldsDefine.ini, in form 0). Gives 1 when the text was appended, 0 when
// the seller cancelled or typed nothing, -1 after a message.
int SetumeiTuikaMain(IECtrl* browser);

// Test seam: while set, the dialog is not run modally but handed to the
// answerer, which may fill its widgets (found by object name) and returns
// the dialog's result (QDialog::Accepted / Rejected).
using SetumeiTuikaAnswerer = std::function<int(QDialog& dialog)>;
void SetSetumeiTuikaAnswerer(SetumeiTuikaAnswerer answerer);
