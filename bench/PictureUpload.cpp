// The picture upload: one upload of three pictures on the practice site in
// headed Chromium with real key strokes, its wall time beside the time the
// uploader spent in the sleeps and polls it prescribes (every Sleep and
// every wait's poll goes through the time source, which this bench
// counts; goal: the rest under 5 % of the wall time); and the listing of a
// folder of 5,000 pictures (goal: under 200 ms).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "app/commands/TUploadPic.h"
#include "automation/IECtrl.h"
#include "automation/TSendKeyKio.h"
#include "bench/support/CountingTime.h"
#include "bench/support/TimeSplit.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "platform/win/TimeSource.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedCurrent.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The best of five listings of a folder of `count` pictures.
double loadFolderMs(int count)
{
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i)
        writeFile(dir.path() + QStringLiteral("/写真%1.jpg").arg(i, 5, 10, QChar('0')), "x");
    // A text file beside the pictures: the count check below requires Files to hold exactly
    // `count` entries, so a round in which LoadFolder counted this file would make the result -1.
    writeFile(dir.path() + "/説明.txt", "template");
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        // A new uploader each round, so no list from the round before carries over into the
        // timing.
        TUploadPic pic(nullptr);
        pic.Folder = Cp932::fromUnicode(dir.path());
        AnsiString first;
        QElapsedTimer clock;
        clock.start();
        // Any failure or a wrong count ends the measurement with -1, which main prints as the
        // listing time.
        if (pic.LoadFolder(first) != 0 || pic.Files->Count() != count)
            return -1;
        // Keeps the fastest of the five rounds in milliseconds.
        best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    DesktopSession desktop;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiotu"));
    RecordingMessageSink messages;

    const double listing = loadFolderMs(5000);
    std::printf("LoadFolder of 5,000 pictures: %.1f ms (goal: under 200 ms)\n", listing);

    BrowserSession::Options options;
    options.display = BrowserOptions::Display::Headed;
    BrowserSession session(options);
    IECtrl browser;
    browser.IE = session.startBrowser();
    if (browser.GetDocument() != 0) {
        std::fprintf(stderr, "no browser\n");
        return 1;
    }
    TSendKeyKio sender;
    QTemporaryDir dir;
    // Nine files, each starting with the JPEG start-of-image marker; file i holds 4 + 20000 × i
    // bytes, so 3.jpg is 60,004 bytes filled with 'd'.
    for (int i = 1; i <= 9; ++i)
        writeFile(dir.path() + QStringLiteral("/%1.jpg").arg(i),
            QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20000 * i, char('a' + i))); // JPEG-marked
    TUploadPic pic(&browser);
    pic.SendKey = &sender;
    pic.BrowserWnd = static_cast<HWND>(browser.IE.OlePropertyGet("HWND").ToInt());
    pic.Folder = Cp932::fromUnicode(dir.path());
    AnsiString first;
    // The folder is read once before the rounds, and its result is not checked here.
    pic.LoadFolder(first);

    // Installed only after the folder listing and the browser start, so the counted sleeps and
    // polls are the uploads' own; it stays in place until main returns.
    CountingTime time;
    ScopedCurrent<TimeSource> useTime(time);
    TimeSplit split;
    split.follow(std::dynamic_pointer_cast<BrowserWindow>(browser.IE.Object())->page()->connection());
    std::vector<std::string> splits;
    std::printf("upload  wall ms  prescribed ms  outside %%  of it pumping ms\n");
    double worst = 0;
    for (int round = 1; round <= 3; ++round) {
        // Every round starts on a freshly loaded listing page.
        if (browser.NavigateComplete(session.site().siteUrl("/jp/show/submit?category=1001")) != 0) {
            std::fprintf(stderr, "no listing page\n");
            return 1;
        }
        // Both counters are cleared per round; slept is read as milliseconds and pumping as
        // nanoseconds.
        time.slept = 0;
        time.pumping = 0;
        pic.PerListing = 3;
        AnsiString next;
        QElapsedTimer clock;
        split.start();
        clock.start();
        const int result = pic.UploadNext(next);
        const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // The split is given the time outside the counted sleeps and polls.
        splits.push_back(TimeSplit::row(wall - time.slept, split.sinceStart()));
        if (result != 0 || !messages.messages.empty()) {
            std::fprintf(stderr, "upload %d failed\n", round);
            return 1;
        }
        // For example, 4000 ms of wall time with 3850 ms slept gives 150 / 4000 = 3.75 %.
        const double outside = 100.0 * (wall - static_cast<double>(time.slept)) / wall;
        worst = std::max(worst, outside);
        // Pumping is divided by 1e6 to print it in milliseconds.
        std::printf("%6d  %7.0f  %13lld  %9.1f  %16.0f\n", round, wall, static_cast<long long>(time.slept),
            outside, static_cast<double>(time.pumping) / 1e6);
    }
    std::printf("worst share outside the prescribed sleeps and polls: %.1f %% (goal: under 5 %%)\n", worst);
    std::printf("upload  %s\n", TimeSplit::heads());
    for (std::size_t i = 0; i < splits.size(); ++i)
        std::printf("%6zu  %s\n", i + 1, splits[i].c_str());
    return 0;
}
