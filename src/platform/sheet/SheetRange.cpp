/*
 * Carries Excel's Range members over to a Calc cell range. Each get, put or call copies the sheet,
 * the place and, where needed, the document into a closure that runs through the office's
 * time-limited call, so the office is asked nothing until a member is used. The static helpers do
 * the work inside those closures: resolve turns a place into a cell range and firstCell into its
 * top-left cell. Writing follows a typed entry: the cell's number format decides whether a text is
 * kept as text or read as input.
 */
#include "platform/sheet/SheetRange.h"

#include "platform/sheet/SheetInterior.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

using namespace css;

namespace {

// Whether an entry of this text could become anything but the same text
// (a number, date, time, truth value, formula or error); only then does
// the cell's format decide how it is put.
bool mayBeReadAsNonText(const QString& text)
{
    // An empty text stays empty, so no format lookup is needed for it.
    if (text.isEmpty())
        return false;
    QChar first = text.front();
    // A leading sign, apostrophe or hash can start a formula, a signed number or an error value,
    // so the cell's format has to be consulted.
    if (first == '=' || first == '+' || first == '-' || first == '\'' || first == '#')
        return true;
    // Any digit, ASCII or in the full-width range, may turn the entry into a number, date or time.
    // A text with no digit and no such first character, other than TRUE or FALSE, is put as text
    // without asking for the cell's format.
    for (QChar c : text) {
        if ((c >= '0' && c <= '9') || (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19))
            return true;
    }
    // Truth values are matched as the whole text and without regard to case, so "true" counts but
    // "trueish" does not.
    return text.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0
        || text.compare(QStringLiteral("FALSE"), Qt::CaseInsensitive) == 0;
}

} // namespace

SheetRange::SheetRange(std::shared_ptr<SheetOffice> office, std::shared_ptr<SheetDocument> document,
    uno::Reference<sheet::XSpreadsheet> sheet, Place place)
    : SheetObject(std::move(office))
    , m_document(std::move(document))
    , m_sheet(std::move(sheet))
    , m_place(std::move(place))
{
}

// Yields the office's range for a place. A cell becomes a 1×1 range, a row or column comes from
// the sheet's row or column collection, and an address such as "B2:C4" is looked up by name.
// Indices are 0-based and passed as they stand. A kind outside the four gives an empty reference.
uno::Reference<table::XCellRange> SheetRange::resolve(
    const uno::Reference<sheet::XSpreadsheet>& sheet, const Place& place)
{
    switch (place.kind) {
    case Kind::Cell:
        return sheet->getCellRangeByPosition(place.column, place.row, place.column, place.row);
    case Kind::Row: {
        // The query throws when the sheet lacks the row and column interface, and the surrounding
        // call turns that into an automation error.
        uno::Reference<table::XColumnRowRange> lines(sheet, uno::UNO_QUERY_THROW);
        return uno::Reference<table::XCellRange>(
            lines->getRows()->getByIndex(place.row), uno::UNO_QUERY_THROW);
    }
    case Kind::Column: {
        uno::Reference<table::XColumnRowRange> lines(sheet, uno::UNO_QUERY_THROW);
        return uno::Reference<table::XCellRange>(
            lines->getColumns()->getByIndex(place.column), uno::UNO_QUERY_THROW);
    }
    case Kind::Address:
        return sheet->getCellRangeByName(place.address);
    }
    return {};
}

uno::Reference<table::XCell> SheetRange::firstCell(
    const uno::Reference<sheet::XSpreadsheet>& sheet, const Place& place)
{
    // A single cell is fetched directly, without making a 1×1 range first. Any other kind gives
    // the top-left cell of its range: a Column place with column 3 gives D1.
    if (place.kind == Kind::Cell)
        return sheet->getCellByPosition(place.column, place.row);
    return resolve(sheet, place)->getCellByPosition(0, 0);
}

void SheetRange::write(const std::shared_ptr<SheetDocument>& document,
    const uno::Reference<sheet::XSpreadsheet>& sheet, const Place& place, const Variant& value)
{
    // Rows and columns refuse a value instead of putting it into their first cell. An address
    // range takes it into its top-left cell.
    if (place.kind == Kind::Row || place.kind == Kind::Column)
        throw EOleSysError(QStringLiteral("A value can only be put into a cell"), HResult::Exception);
    uno::Reference<table::XCell> cell = firstCell(sheet, place);
    switch (value.kind()) {
    // Numbers go in as numbers whatever the cell's format; an Int is converted to double.
    case Variant::Kind::Int:
    case Variant::Kind::Double:
        cell->setValue(value.ToDouble());
        return;
    case Variant::Kind::Bool:
        // A truth value is entered as the text TRUE or FALSE, just as a typed entry would be.
        cell->setFormula(value.ToBool() ? rtl::OUString("TRUE") : rtl::OUString("FALSE"));
        return;
    case Variant::Kind::Text:
        break;
    // Any other kind clears the cell, as an empty text does below.
    default:
        cell->setFormula(rtl::OUString());
        return;
    }
    QString text = value.ToString();
    if (text.isEmpty()) {
        cell->setFormula(rtl::OUString());
        return;
    }
    if (text.front() == '\'') {
        // Excel's text prefix: what follows is the text itself, whatever
        // the cell's format, and is never read as a formula or a number.
        uno::Reference<text::XText>(cell, uno::UNO_QUERY_THROW)->setString(Uno::toOUString(text.mid(1)));
        return;
    }
    // asText starts true, so a text that cannot become anything else is put behind an apostrophe,
    // which leaves it unchanged. Only a text that could become a number or a formula looks up the
    // cell's format. For example, "00123" put into a cell whose format isTextFormat rejects is
    // entered as 00123 and read as 123. Put into a text-formatted cell, it is entered as '00123
    // and stays 00123.
    bool asText = true;
    if (mayBeReadAsNonText(text)) {
        uno::Reference<beans::XPropertySet> properties(cell, uno::UNO_QUERY_THROW);
        sal_Int32 key = 0;
        properties->getPropertyValue("NumberFormat") >>= key;
        asText = document->isTextFormat(key);
    }
    // An entry with a leading apostrophe is taken as the text after it,
    // whatever the cell's format, without a second interface to ask for.
    cell->setFormula(Uno::toOUString(asText ? QLatin1Char('\'') + text : text));
}

// Reads only the top-left cell: a row or column range is narrowed to its first cell before the
// data is asked for. The data array holds a double for a number and a string for a text. An empty
// array gives "", and so does a value that is neither, because text then stays empty.
Variant SheetRange::read(const uno::Reference<sheet::XSpreadsheet>& sheet, const Place& place)
{
    uno::Reference<table::XCellRange> range = place.kind == Kind::Cell
        ? resolve(sheet, place)
        : resolve(sheet, place)->getCellRangeByPosition(0, 0, 0, 0);
    uno::Reference<sheet::XCellRangeData> data(range, uno::UNO_QUERY_THROW);
    uno::Sequence<uno::Sequence<uno::Any>> values = data->getDataArray();
    if (values.getLength() == 0 || values[0].getLength() == 0)
        return Variant(QStringLiteral(""));
    const uno::Any& any = values[0][0];
    double number = 0;
    if (any >>= number)
        return Variant(number);
    rtl::OUString text;
    any >>= text;
    return Variant(Uno::toQString(text));
}

bool SheetRange::tryGet(const std::string& name, const std::vector<Variant>&, Variant& result)
{
    // The copies made here are what the closures hold by value, since a call past its limit runs
    // on alone.
    auto sheet = m_sheet;
    auto place = m_place;
    if (memberIs(name, "Value") || memberIs(name, "Value2")) {
        result = uno().call([sheet, place] { return read(sheet, place); });
        return true;
    }
    if (memberIs(name, "Text")) {
        result = uno().call([sheet, place] {
            uno::Reference<text::XText> text(firstCell(sheet, place), uno::UNO_QUERY_THROW);
            return Variant(Uno::toQString(text->getString()));
        });
        return true;
    }
    if (memberIs(name, "Formula")) {
        result = uno().call(
            [sheet, place] { return Variant(Uno::toQString(firstCell(sheet, place)->getFormula())); });
        return true;
    }
    if (memberIs(name, "Row") || memberIs(name, "Column")) {
        bool row = memberIs(name, "Row");
        // Row and Column are answered from the place itself, without a call, in Excel's 1-based
        // numbers. A cell at column 2, row 4 gives Row 5 and Column 3; a Row place gives Column 1
        // and a Column place gives Row 1. Only an address needs the office to find where it
        // starts.
        if (place.kind != Kind::Address) {
            sal_Int32 index = row ? (place.kind == Kind::Column ? 0 : place.row)
                                  : (place.kind == Kind::Row ? 0 : place.column);
            result = Variant(static_cast<int>(index) + 1);
            return true;
        }
        result = uno().call([sheet, place, row] {
            uno::Reference<sheet::XCellRangeAddressable> addressable(
                resolve(sheet, place), uno::UNO_QUERY_THROW);
            auto address = addressable->getRangeAddress();
            return Variant(static_cast<int>(row ? address.StartRow : address.StartColumn) + 1);
        });
        return true;
    }
    if (memberIs(name, "Interior")) {
        // Interior is made at once, without a call, and carries the same sheet and place.
        result = Variant(DispatchPtr(std::make_shared<SheetInterior>(office(), m_sheet, m_place)));
        return true;
    }
    if (memberIs(name, "NumberFormatLocal") || memberIs(name, "NumberFormat")) {
        auto document = m_document;
        // The document turns the range's number format key back into its format code, so
        // NumberFormat and NumberFormatLocal read the same code.
        result = uno().call([document, sheet, place] {
            uno::Reference<beans::XPropertySet> properties(resolve(sheet, place), uno::UNO_QUERY_THROW);
            sal_Int32 key = 0;
            properties->getPropertyValue("NumberFormat") >>= key;
            return Variant(Uno::toQString(document->formatCode(key)));
        });
        return true;
    }
    return false;
}

bool SheetRange::tryPut(const std::string& name, const std::vector<Variant>&, const Variant& value)
{
    auto document = m_document;
    auto sheet = m_sheet;
    auto place = m_place;
    if (memberIs(name, "Value") || memberIs(name, "Value2")) {
        uno().call([document, sheet, place, value] {
            write(document, sheet, place, value);
            return Variant();
        });
        return true;
    }
    if (memberIs(name, "Formula")) {
        // The formula is converted before the call so that the closure holds only office types. It
        // goes into the first cell, so on a row, column or range only the top-left cell changes.
        rtl::OUString formula = Uno::toOUString(value.ToString());
        uno().call([sheet, place, formula] {
            firstCell(sheet, place)->setFormula(formula);
            return Variant();
        });
        return true;
    }
    if (memberIs(name, "NumberFormatLocal") || memberIs(name, "NumberFormat")) {
        rtl::OUString code = Uno::toOUString(value.ToString());
        uno().call([document, sheet, place, code] {
            // The document turns the code into a key, and the whole resolved range, row or column
            // gets that key.
            sal_Int32 key = document->formatKey(code);
            uno::Reference<beans::XPropertySet> properties(resolve(sheet, place), uno::UNO_QUERY_THROW);
            properties->setPropertyValue("NumberFormat", uno::Any(key));
            return Variant();
        });
        return true;
    }
    return false;
}

bool SheetRange::tryCall(const std::string& name, const std::vector<Variant>&, Variant& result)
{
    // Select and Activate both select the resolved range in the document's current controller and
    // answer True. A controller without the selection interface makes the query, and so the call,
    // fail.
    if (memberIs(name, "Select") || memberIs(name, "Activate")) {
        auto document = m_document;
        auto sheet = m_sheet;
        auto place = m_place;
        uno().call([document, sheet, place] {
            uno::Reference<view::XSelectionSupplier> selection(
                document->model()->getCurrentController(), uno::UNO_QUERY_THROW);
            selection->select(uno::Any(resolve(sheet, place)));
            return Variant();
        });
        result = Variant(true);
        return true;
    }
    return false;
}
