// Cell reads and writes through the Excel driver against the same cells
// reached with bare UNO calls on the same office, in one run. Blocks of
// the two alternate so that a change of the machine's load hits both.
// Goal: the driver at most 1.5 times the bare calls.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <QCoreApplication>

#include "automation/TExcel.h"
#include "platform/sheet/SheetOfficeImpl.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/SheetSession.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>

using namespace css;
using Clock = std::chrono::steady_clock;

namespace {

// With 1000 cells and blocks of 100, the race makes ten blocks whose first rows are 1, 101, … 901,
// so rows 1 to 1000 are each visited once per side.
constexpr int Cells = 1000;
constexpr int Block = 100;

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Runs driver and bare in alternating blocks over rows 1..Cells; the mean
// microseconds per cell of each.
std::pair<double, double> race(const std::function<void(int)>& driver, const std::function<void(int)>& bare)
{
    // Both sides share the timestamp t1: the driver block ends where the bare block starts, so the
    // two sums together cover each block without gaps.
    Clock::duration driverTime {}, bareTime {};
    for (int first = 1; first <= Cells; first += Block) {
        auto t0 = Clock::now();
        for (int row = first; row < first + Block; ++row)
            driver(row);
        auto t1 = Clock::now();
        for (int row = first; row < first + Block; ++row)
            bare(row);
        bareTime += Clock::now() - t1;
        driverTime += t1 - t0;
    }
    // Each sum is divided by Cells to give a mean per cell, e.g. 50 ms of driver time over 1000
    // cells reads as 50.0 us.
    return { micros(driverTime) / Cells, micros(bareTime) / Cells };
}

void report(const char* what, std::pair<double, double> times)
{
    // The ratio is driver over bare, so values above 1 mean the driver is slower; the goal is at
    // most 1.5.
    std::printf("%-34s driver %7.1f us   bare %7.1f us   ratio %.2f\n", what, times.first, times.second,
        times.first / times.second);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SheetSession session;
    FakeWindowSystem windows; // the office runs headless
    windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });

    TExcel excel;
    // Any nonzero result from Startup or OpenNewBook ends the run with exit code 1 and the
    // driver's ErrorMessage.
    if (excel.Startup() != 0 || excel.OpenNewBook() != 0) {
        std::fprintf(stderr, "no office: %s\n", excel.ErrorMessage.toUtf8().constData());
        return 1;
    }
    excel.SetSheetNo(1);

    // The bare side: its own workbook on the same office, reached directly.
    auto office = session.lastOffice();
    // The bare side uses the desktop of the same office process, so both sides pay the same pipe
    // and calculation costs.
    uno::Reference<frame::XComponentLoader> loader(office->impl().desktop, uno::UNO_QUERY_THROW);
    // A single Hidden property set to true opens the second workbook without a window.
    uno::Sequence<beans::PropertyValue> hidden(1);
    hidden.getArray()[0].Name = "Hidden";
    hidden.getArray()[0].Value <<= true;
    auto document = loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, hidden);
    uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(document, uno::UNO_QUERY_THROW);
    uno::Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(0), uno::UNO_QUERY_THROW);

    auto bareWrite = [&](int row, int col, const QString& text) {
        // getCellByPosition is zero-based and column-first, so the 1-based (row 1, col 9) becomes
        // position (8, 0).
        uno::Reference<text::XText> cell(sheet->getCellByPosition(col - 1, row - 1), uno::UNO_QUERY_THROW);
        cell->setString(Uno::toOUString(text));
    };
    auto bareRead = [&](int row, int col) {
        uno::Reference<text::XText> cell(sheet->getCellByPosition(col - 1, row - 1), uno::UNO_QUERY_THROW);
        return Uno::toQString(cell->getString());
    };

    // The title is encoded once to CP932 for the driver and decoded back for the bare side, so
    // both write the same text.
    const AnsiString title = Cp932::fromUtf8("ブルーレイ　レコーダー　美品");
    const QString titleText = Cp932::toUnicode(title);
    // The warm-up writes to column 9, away from the columns 1 and 2 that are timed.
    for (int row = 1; row <= 50; ++row) { // warm both paths up
        excel.WriteToCell(row, 9, title);
        bareWrite(row, 9, titleText);
    }

    std::printf("%d cells each, headless office over a pipe\n", Cells);
    report("WriteToCell (title)",
        race([&](int row) { excel.WriteToCell(row, 2, title); },
            [&](int row) { bareWrite(row, 2, titleText); }));
    // Row 7 writes "x107" on both sides.
    report("WriteToCell (identifier, digits)",
        race([&](int row) { excel.WriteToCell(row, 1, "x10" + std::to_string(row)); },
            [&](int row) { bareWrite(row, 1, QStringLiteral("x10%1").arg(row)); }));
    report("ReadCell",
        race([&](int row) { excel.ReadCell(row, 2).ToAnsi(); },
            [&](int row) { (void)bareRead(row, 2).toUtf8(); }));
    // A driver error does not stop the timing; it is only reported after all three races.
    if (excel.ErrorCode != 0)
        std::fprintf(stderr, "driver error: %s\n", excel.ErrorMessage.toUtf8().constData());

    uno::Reference<util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(true);
    excel.Quit();
    return 0;
}
