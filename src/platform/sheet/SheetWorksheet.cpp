/*
 * Maps a worksheet's script members onto one office sheet. Cells, Rows, Columns and Range only
 * describe a place and hand it to a new SheetRange. Name, the Cells assignment and Activate touch
 * the office through uno().call. Indexes come in counted from 1 and index turns them into the
 * office's indexes counted from 0.
 */
#include "platform/sheet/SheetWorksheet.h"

#include "platform/sheet/SheetHyperlinks.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>

using namespace css;

SheetWorksheet::SheetWorksheet(std::shared_ptr<SheetOffice> office, std::shared_ptr<SheetDocument> document,
    uno::Reference<sheet::XSpreadsheet> sheet)
    : SheetObject(std::move(office))
    , m_document(std::move(document))
    , m_sheet(std::move(sheet))
{
}

sal_Int32 SheetWorksheet::index(const std::string& name, const Variant& value)
{
    // Index 1 becomes 0, and 0 or a negative number fails; no upper bound is checked here, so a
    // number past the sheet's end is passed on as it is.
    int number = value.ToInt();
    if (number < 1)
        fail(QStringLiteral("%1: index %2 is out of range").arg(QString::fromStdString(name)).arg(number));
    return number - 1;
}

bool SheetWorksheet::tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result)
{
    SheetRange::Place place;
    if (memberIs(name, "Cells")) {
        // Row comes first, then column: Cells(2, 3) becomes row 1, column 2.
        requireArgs(name, args, 2);
        place.kind = SheetRange::Kind::Cell;
        place.row = index(name, args[0]);
        place.column = index(name, args[1]);
    } else if (memberIs(name, "Rows")) {
        requireArgs(name, args, 1);
        place.kind = SheetRange::Kind::Row;
        place.row = index(name, args[0]);
    } else if (memberIs(name, "Columns")) {
        requireArgs(name, args, 1);
        place.kind = SheetRange::Kind::Column;
        place.column = index(name, args[0]);
    } else if (memberIs(name, "Range")) {
        requireArgs(name, args, 1);
        place.kind = SheetRange::Kind::Address;
        // The address text is kept as written; nothing here parses it.
        place.address = Uno::toOUString(args[0].ToString());
    } else if (memberIs(name, "Hyperlinks")) {
        // Hyperlinks and Name return early; only the four place kinds reach the SheetRange made at
        // the end.
        result = Variant(DispatchPtr(std::make_shared<SheetHyperlinks>(office(), m_document)));
        return true;
    } else if (memberIs(name, "Name")) {
        auto sheet = m_sheet;
        result = uno().call([sheet] {
            return Variant(
                Uno::toQString(uno::Reference<container::XNamed>(sheet, uno::UNO_QUERY_THROW)->getName()));
        });
        return true;
    } else {
        return false;
    }
    result = Variant(DispatchPtr(std::make_shared<SheetRange>(office(), m_document, m_sheet, place)));
    return true;
}

bool SheetWorksheet::tryPut(const std::string& name, const std::vector<Variant>& args, const Variant& value)
{
    // Only Cells can be assigned; every other name is left to the caller by returning false.
    if (!memberIs(name, "Cells"))
        return false;
    // Cells(row, col) = value puts the cell's value without an object for it.
    requireArgs(name, args, 2);
    SheetRange::Place place;
    place.row = index(name, args[0]);
    place.column = index(name, args[1]);
    auto document = m_document;
    auto sheet = m_sheet;
    // Document, sheet, place and value are copied into the call, so the write runs on the office's
    // thread with its own copies.
    uno().call([document, sheet, place, value] {
        SheetRange::write(document, sheet, place, value);
        return Variant();
    });
    return true;
}

bool SheetWorksheet::tryCall(const std::string& name, const std::vector<Variant>&, Variant& result)
{
    // Activate and Select do the same thing and take no arguments; any that are given are ignored.
    if (!memberIs(name, "Activate") && !memberIs(name, "Select"))
        return false;
    auto document = m_document;
    auto sheet = m_sheet;
    uno().call([document, sheet] {
        uno::Reference<sheet::XSpreadsheetView> view(
            document->model()->getCurrentController(), uno::UNO_QUERY_THROW);
        view->setActiveSheet(sheet);
        return Variant();
    });
    result = Variant();
    return true;
}
