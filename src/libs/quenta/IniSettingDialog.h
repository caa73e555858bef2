#pragma once

#include <vector>

#include <QDialog>

#include "libs/quenta/FieldsDefineOptions.h"

class QLineEdit;
class QTableWidget;
class QTabWidget;

// The option dialog's window: the SYSTEM keys as edits (object name = key
// name) and one table per definition section (object name "SECTION<n>";
// columns name, type word, value), with buttons that add and remove rows
// and sections. OK checks the entries before it closes the dialog.
class IniSettingDialog : public QDialog {
    Q_OBJECT

public:
    explicit IniSettingDialog(const FieldsDefineOptions& options, QWidget* parent = nullptr);

    // What the dialog holds now.
    FieldsDefineOptions Options() const;

    QTableWidget* SectionTable(int index) const;
    int SectionCount() const;

    void AddSection();
    void RemoveSection();
    // A row after the current one of the section shown, or at its end.
    void AddRow();
    // The current row of the section shown, or its last one.
    void RemoveRow();
    // Closes the dialog as accepted when every entry can be written.
    void AcceptChecked();

private:
    QTableWidget* addSectionTable(const FieldsDefineOptions::Section& definitions);
    void renumberTabs();
    QString entryError() const;

    std::vector<QLineEdit*> m_systemEdits;
    QTabWidget* m_sections;
};
