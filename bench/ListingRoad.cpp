// Time of one listing on the practice site (category, the row written into
// the page, item set, exhibit with its write-back) in headed Chromium with
// real key strokes and LibreOffice, beside the time the program spent in
// the sleeps, polls and waits its steps prescribe (every Sleep and every
// wait's poll goes through the time source, which this bench counts).
// Goal: the rest under 5 % of the wall time. Beside it, what the save after
// each write-back adds to the listing: the same save timed once more.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>

#include "bench/support/CountingTime.h"
#include "bench/support/TimeSplit.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/win/TimeSource.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ListingRoadBed.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/SheetSession.h"

int main(int argc, char** argv)
{
    if (qgetenv("KIOTU_SOURCE_DIR").isEmpty()) {
        std::fprintf(stderr, "set KIOTU_SOURCE_DIR to the source tree\n");
        return 1;
    }
    DesktopSession desktop;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiotu"));
    SheetSession sheets;
    sheets.options.display = SheetDisplay::Visible; // its window is the bar's "Excel"
    CountingTime time;
    ScopedCurrent<TimeSource> useTime(time);
    ListingRoadBed bed(sheets);
    if (!bed.failure().empty()) {
        std::fprintf(stderr, "set-up failed: %s\n", bed.failure().c_str());
        return 1;
    }
    std::printf("listing  wall ms  save ms  prescribed ms  outside %%\n");
    double worst = 0;
    TimeSplit split;
    split.follow(
        std::dynamic_pointer_cast<BrowserWindow>(bed.main->Browser.IE.Object())->page()->connection());
    std::vector<std::string> splits;
    for (int round = 1; round <= 3; ++round) {
        time.slept = 0;
        QElapsedTimer clock;
        split.start();
        clock.start();
        bed.listOne();
        const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        splits.push_back(TimeSplit::row(wall - time.slept, split.sinceStart()));
        if (!bed.messages.messages.empty()) {
            std::fprintf(stderr, "listing %d said: %s\n", round, bed.texts().front().toStdString().c_str());
            return 1;
        }
        const double outside = 100.0 * (wall - static_cast<double>(time.slept)) / wall;
        worst = std::max(worst, outside);
        QElapsedTimer saving;
        saving.start();
        bed.main->Excel.LiveCheck();
        const double save = static_cast<double>(saving.nsecsElapsed()) / 1e6;
        std::printf("%7d  %7.0f  %7.0f  %13lld  %9.1f\n", round, wall, save,
            static_cast<long long>(time.slept), outside);
    }
    std::printf("worst share outside the prescribed waits: %.1f %% (goal: under 5 %%)\n", worst);
    std::printf("listing  %s\n", TimeSplit::heads());
    for (std::size_t i = 0; i < splits.size(); ++i)
        std::printf("%7zu  %s\n", i + 1, splits[i].c_str());
    return 0;
}
