/*
 * Builds a tree of fake automation objects that a spreadsheet client walks from the application
 * down to single cells, and registers the application under a program id for as long as the struct
 * lives. The constructor links each object to the next by property values: application to
 * workbooks to one workbook, sheets to one sheet, and the sheet to rows, columns, range and
 * hyperlinks. Cell reads are answered at call time from the cells map, so a test may fill cells
 * after construction.
 */
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform/ole/Variant.h"
#include "tests/support/FakeDispatch.h"
#include "tests/support/ScopedOleServer.h"

// A fake spreadsheet server built from FakeDispatch objects, registered as
// "Excel.Application" while it lives: an application with a workbook of
// one sheet whose cells answer from `cells`; rows, columns, ranges and
// hyperlinks log what they were given.
struct FakeExcel {
    // These members are declared before server, so every fake exists before the server's factory
    // can be asked for app; each creation returns the same app.
    std::shared_ptr<FakeDispatch> app = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> workbooks = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> book = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> sheets = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> sheet = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> activeCell = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> row = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> interior = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> column = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> range = FakeDispatch::make();
    std::shared_ptr<FakeDispatch> links = FakeDispatch::make();
    std::map<std::pair<int, int>, Variant> cells; // (row, col) → value
    // Incremented each time a client creates the application, so a test can tell a reuse of the
    // running application from a new start.
    int creations = 0;
    ScopedOleServer server { "Excel.Application", [this] {
                                ++creations;
                                return Variant(DispatchPtr(app));
                            } };

    FakeExcel()
    {
        // A weak pointer, because app's own handler holding a strong pointer to app would form a
        // cycle that is never freed.
        std::weak_ptr<FakeDispatch> self = app;
        app->set("Visible", false)
            .set("Workbooks", Variant(DispatchPtr(workbooks)))
            .on("Application", [self](const auto&) { return Variant(DispatchPtr(self.lock())); })
            .set("Sheets", Variant(DispatchPtr(sheets)))
            .set("ActiveSheet", Variant(DispatchPtr(sheet)))
            .set("ActiveCell", Variant(DispatchPtr(activeCell)))
            .set("DisplayAlerts", true)
            .set("EditDirectlyInCell", true)
            .set("WindowState", -4143)
            .set("Ready", true)
            .set("Quit", Variant());
        workbooks->set("Open", Variant(DispatchPtr(book))).set("Add", Variant(DispatchPtr(book)));
        book->set("Save", Variant())
            .set("Close", Variant())
            .set("SaveAs", Variant())
            .set("ReadOnly", false)
            .set("Saved", false)
            .set("Name", QStringLiteral("item.xlsx"));
        sheets->set("item", Variant(DispatchPtr(sheet)));
        activeCell->set("Row", 5).set("Column", 6);
        sheet
            ->on("Cells",
                [this](const std::vector<Variant>& args) {
                    // Cells takes row then column; a cell not in the map answers with an empty
                    // string, not an empty variant, e.g. with only (1,1) set, Cells(2,1) gives an
                    // empty string.
                    auto found = cells.find({ args.at(0).ToInt(), args.at(1).ToInt() });
                    return found == cells.end() ? Variant(QStringLiteral("")) : found->second;
                })
            .set("Rows", Variant(DispatchPtr(row)))
            .set("Columns", Variant(DispatchPtr(column)))
            .set("Range", Variant(DispatchPtr(range)))
            .set("Hyperlinks", Variant(DispatchPtr(links)));
        row->set("Interior", Variant(DispatchPtr(interior)));
        links->set("Add", Variant());
    }
    // Copying is deleted because the server's factory and the Cells handler capture this, so a
    // copy would still answer from the original's members.
    FakeExcel(const FakeExcel&) = delete;
    FakeExcel& operator=(const FakeExcel&) = delete;
};
