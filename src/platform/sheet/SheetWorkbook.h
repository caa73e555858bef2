#pragma once

#include <memory>

#include "platform/sheet/SheetAppState.h"
#include "platform/sheet/SheetDocument.h"
#include "platform/sheet/SheetObject.h"

// An open workbook (Excel's Workbook): Sheets, ActiveSheet, Name,
// FullName, ReadOnly, Saved, Save, SaveAs(path), Close. Saving writes a temporary
// file beside the workbook and renames it over the old one, so that the
// file on disk is always a whole version, the old or the new. A workbook
// opened read-only is never saved to its own file.
class SheetWorkbook : public SheetObject {
public:
    SheetWorkbook(std::shared_ptr<SheetAppState> state, std::shared_ptr<SheetDocument> document, QString path,
        rtl::OUString filter, bool inApplicationWindow, bool readOnly = false);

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
    void requireOpen() const;
    // Fails when path is the file of a workbook opened read-only.
    void requireWritable(const QString& path) const;
    void save();
    void saveAs(const QString& path);
    void close();

    // The application's state, which holds the open workbooks: held weakly,
    // so that an application let go with a workbook open does not keep
    // itself (and its office) alive through it.
    std::shared_ptr<SheetAppState> state() const;
    std::weak_ptr<SheetAppState> m_state;
    std::shared_ptr<SheetDocument> m_document;
    QString m_path;
    rtl::OUString m_filter;
    bool m_inApplicationWindow;
    bool m_readOnly;
    bool m_closed = false;
};
