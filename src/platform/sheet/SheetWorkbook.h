#pragma once

#include <memory>

#include "platform/sheet/SheetAppState.h"
#include "platform/sheet/SheetDocument.h"
#include "platform/sheet/SheetObject.h"

// An open workbook (Excel's Workbook): Sheets, ActiveSheet, Name,
// FullName, Saved, Save, SaveAs(path), Close. Saving writes a temporary
// file beside the workbook and renames it over the old one, so that the
// file on disk is always a whole version, the old or the new.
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
    void requireOpen() const;
    void save();
    void saveAs(const QString& path);
    void close();

    std::shared_ptr<SheetAppState> m_state;
    std::shared_ptr<SheetDocument> m_document;
    QString m_path;
    rtl::OUString m_filter;
    bool m_inApplicationWindow;
    bool m_closed = false;
};
