#pragma once

#include <memory>

#include "platform/sheet/SheetAppState.h"
#include "platform/sheet/SheetDocument.h"
#include "platform/sheet/SheetObject.h"

// An open workbook (Excel's Workbook): Sheets, ActiveSheet, Name,
// FullName, ReadOnly, Saved, Save, SaveAs(path), Close. Saving writes a temporary
// file beside the workbook and renames it over the old one, so that the
// file on disk is always a whole version, the old or the new. A workbook
// opened read-only is never saved to its own file. Its file is the one the
// office holds: a workbook the seller saved under another name in the
// office is known by that name.
class SheetWorkbook : public SheetObject {
public:
    SheetWorkbook(std::shared_ptr<SheetAppState> state, std::shared_ptr<SheetDocument> document, QString path,
        rtl::OUString filter, bool inApplicationWindow);

    // The office's filter for a file name's extension ("" when unknown).
    static rtl::OUString filterFor(const QString& path);

    // The cell under the cell cursor of the active sheet (Excel's ActiveCell).
    Variant activeCell();
    Variant activeSheet();
    bool closed() const { return m_closed; }
    void markClosed() { m_closed = true; }

protected:
    bool tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result) override;
    bool tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result) override;

private:
    // Where the workbook's file is now, as the office knows it.
    struct Place {
        QString path; // "" while it has no file
        rtl::OUString filter;
        bool readOnly = false;
    };
    Place place();
    // The name the office shows for a book that has no file.
    QString title();
    void requireOpen() const;
    // Fails when path is the file of the workbook and it is open read-only.
    void requireWritable(const Place& own, const QString& path) const;
    // Writes the workbook to path as one whole file.
    void store(const QString& path, const rtl::OUString& filter);
    void save();
    void saveAs(const QString& path);
    void close();

    // The application's state, which holds the open workbooks: held weakly,
    // so that an application let go with a workbook open does not keep
    // itself (and its office) alive through it.
    std::shared_ptr<SheetAppState> state() const;
    std::weak_ptr<SheetAppState> m_state;
    std::shared_ptr<SheetDocument> m_document;
    // The file it was opened from, or that our own SaveAs wrote last: the
    // office knows it only in the first case.
    QString m_savedPath;
    rtl::OUString m_filter;
    bool m_inApplicationWindow;
    bool m_closed = false;
};
