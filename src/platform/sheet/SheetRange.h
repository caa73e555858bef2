#pragma once

#include <memory>

#include "platform/sheet/SheetDocument.h"
#include "platform/sheet/SheetObject.h"

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>

// A cell, a row, a column or an addressed range of a worksheet (Excel's
// Range). Made without a call into the office; the office is asked only
// when a member is used.
class SheetRange : public SheetObject {
public:
    enum class Kind {
        Cell,
        Row,
        Column,
        Address,
    };
    // Columns and rows count from 0 here, as the office counts them.
    struct Place {
        Kind kind = Kind::Cell;
        sal_Int32 column = 0;
        sal_Int32 row = 0;
        rtl::OUString address;
    };

    SheetRange(std::shared_ptr<SheetOffice> office, std::shared_ptr<SheetDocument> document,
        css::uno::Reference<css::sheet::XSpreadsheet> sheet, Place place);

    // The work behind the members, run on the office's call threads.
    static css::uno::Reference<css::table::XCellRange> resolve(
        const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, const Place& place);
    static css::uno::Reference<css::table::XCell> firstCell(
        const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, const Place& place);
    // Puts a value as a typed entry would: a text into a text-formatted
    // cell stays text, elsewhere it is read like input ("00123" → 123); a
    // text that starts with an apostrophe is the text after it, as is.
    static void write(const std::shared_ptr<SheetDocument>& document,
        const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, const Place& place, const Variant& value);
    // The value: a number, a text, or "" for an empty cell.
    static Variant read(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, const Place& place);

    const Place& place() const { return m_place; }
    css::uno::Reference<css::sheet::XSpreadsheet> sheet() const { return m_sheet; }
    std::shared_ptr<SheetDocument> document() const { return m_document; }

protected:
    bool tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result) override;
    bool tryPut(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    bool tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result) override;

private:
    std::shared_ptr<SheetDocument> m_document;
    css::uno::Reference<css::sheet::XSpreadsheet> m_sheet;
    Place m_place;
};
