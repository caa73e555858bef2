/*
 * Gives Excel's Sheets collection over a workbook's spreadsheets. Count asks the office for the
 * number of sheets. item or Item finds one sheet inside a call and wraps it in a SheetWorksheet
 * that shares the same office and document.
 */
#include "platform/sheet/SheetSheets.h"

#include "platform/sheet/SheetWorksheet.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>

using namespace css;

SheetSheets::SheetSheets(std::shared_ptr<SheetOffice> office, std::shared_ptr<SheetDocument> document)
    : SheetObject(std::move(office))
    , m_document(std::move(document))
{
}

bool SheetSheets::tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result)
{
    auto document = m_document;
    if (memberIs(name, "Count")) {
        result = uno().call([document] {
            uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(document->model(), uno::UNO_QUERY_THROW);
            uno::Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), uno::UNO_QUERY_THROW);
            return Variant(static_cast<int>(sheets->getCount()));
        });
        return true;
    }
    // Any member other than Count, item or Item is left to the caller by returning false.
    if (!memberIs(name, "item") && !memberIs(name, "Item"))
        return false;
    requireArgs(name, args, 1);
    Variant which = args[0];
    // The found sheet comes back through a shared holder, since the closure must hold everything
    // it uses by value and may outlive this call.
    auto sheet = std::make_shared<uno::Reference<sheet::XSpreadsheet>>();
    uno().call([document, which, sheet] {
        uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(document->model(), uno::UNO_QUERY_THROW);
        uno::Reference<sheet::XSpreadsheets> sheets = spreadsheet->getSheets();
        // A text argument picks a sheet by name; any other kind is read as a 1-based number, so
        // item(1) reads index 0. A missing name or an index out of range fails inside the call.
        if (which.kind() == Variant::Kind::Text) {
            *sheet = uno::Reference<sheet::XSpreadsheet>(
                sheets->getByName(Uno::toOUString(which.ToString())), uno::UNO_QUERY_THROW);
        } else {
            uno::Reference<container::XIndexAccess> byIndex(sheets, uno::UNO_QUERY_THROW);
            *sheet = uno::Reference<sheet::XSpreadsheet>(
                byIndex->getByIndex(which.ToInt() - 1), uno::UNO_QUERY_THROW);
        }
        return Variant();
    });
    result = Variant(DispatchPtr(std::make_shared<SheetWorksheet>(office(), document, *sheet)));
    return true;
}
