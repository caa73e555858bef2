/*
 * Declares the worksheet object that turns Cells, Rows, Columns and Range into SheetRange places,
 * and reads or sets the office sheet it wraps.
 */
#pragma once

#include "platform/sheet/SheetRange.h"

// A worksheet (Excel's Worksheet): Cells(row, col), Range(address),
// Rows(row), Columns(col), Hyperlinks, Name, Activate.
class SheetWorksheet : public SheetObject {
public:
    SheetWorksheet(std::shared_ptr<SheetOffice> office, std::shared_ptr<SheetDocument> document,
        css::uno::Reference<css::sheet::XSpreadsheet> sheet);

protected:
    bool tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result) override;
    bool tryPut(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    bool tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result) override;

private:
    // Turns a script index counted from 1 into one counted from 0, failing below 1.
    static sal_Int32 index(const std::string& name, const Variant& value);

    std::shared_ptr<SheetDocument> m_document;
    css::uno::Reference<css::sheet::XSpreadsheet> m_sheet;
};
