#pragma once

#include <functional>

class QDialog;

// The option dialog of FieldsDefine.ini: every section's definitions as an
// editable table (element name, type word, value), the SYSTEM keys, rows
// added and removed. Returns 1 only when it changed the file; 0 when the
// user cancelled, changed nothing or the file could not be read or written.
int IniSetting(const char* path);

// Test seam: while set, IniSetting does not run the dialog modally but
// hands it to the answerer, which may edit its widgets (found by object
// name) and returns the dialog's result (QDialog::Accepted / Rejected).
using IniSettingAnswerer = std::function<int(QDialog& dialog)>;
void SetIniSettingAnswerer(IniSettingAnswerer answerer);
