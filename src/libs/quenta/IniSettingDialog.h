#pragma once

#include <vector>

#include <QDialog>

#include "libs/quenta/FieldsDefineOptions.h"

class QLineEdit;
class QListWidget;
class QTableWidget;

// The option dialog's window: the SYSTEM keys as edits (object name = key
// name), the list of definition sections (object name "Sections") and one
// table that shows the section chosen in it (object name "SECTION<n>";
// columns name, type word, value), with buttons that add and remove rows
// and sections. OK checks the entries before it closes the dialog.
//
// One table for all sections: a file may hold thousands of them, and a
// widget for each would take the dialog minutes to build.
class IniSettingDialog : public QDialog {
    Q_OBJECT

public:
    explicit IniSettingDialog(const FieldsDefineOptions& options, QWidget* parent = nullptr);

    // What the dialog holds now.
    FieldsDefineOptions Options() const;

    // Shows the section (0 is SECTION1) and gives the table it is shown
    // in; nullptr when there is no such section.
    QTableWidget* SectionTable(int index);
    int SectionCount() const;
    // The section shown, -1 when there is none.
    int CurrentSection() const { return m_shown; }

    void AddSection();
    void RemoveSection();
    // A row after the current one of the section shown, or at its end.
    void AddRow();
    // The current row of the section shown, or its last one.
    void RemoveRow();
    // Closes the dialog as accepted when every entry can be written.
    void AcceptChecked();

private:
    void showSection(int index);
    void fillTable();
    FieldsDefineOptions::Section tableContents() const;
    QString entryError() const;

    std::vector<QLineEdit*> m_systemEdits;
    QListWidget* m_sectionList;
    QTableWidget* m_table;
    // Every section as it was when last shown; the one shown is in the table.
    std::vector<FieldsDefineOptions::Section> m_sections;
    int m_shown = -1;
};
