// Time of one item set on the practice listing page in headed Chromium
// with real key strokes, against the fixed sleeps the fill prescribes
// (200 ms after "{UP 8}", 300 ms after the Down keys, 200 ms after the
// hour), with the protocol messages one item set sends, and the program's
// anonymous memory over a hundred item sets. Goals: the rest under 10% of
// those sleeps; the memory flat within 1 MB.
//
// The practice site runs in this process with a pool of worker threads.
// Each would get a malloc arena of its own, and the freed buffers of the
// site's page compression stay resident in every arena a worker has used:
// about 3 MB that the site, not the program, adds over the first hundred
// or so item sets. One arena for all threads keeps that out of the figure
// (what the program holds still shows, as heap in use and as memory).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include "app/TMain.h"
#include "app/TRadioGroup.h"
#include "app/commands/TShuppinFields.h"
#include "automation/TSendKeyKio.h"
#include "bench/support/SourceData.h"
#include "bench/support/TimeSplit.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

const double FixedSleepMs = 200 + 300 + 200;
const int Rounds = 7;
const int MemoryRounds = 100;

// The process's anonymous resident memory (kB).
long anonymousKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::atol(line.c_str() + 8);
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    mallopt(M_ARENA_MAX, 1); // before any thread starts
    DesktopSession desktop;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiotu"));

    ScopedDataFolder data;
    if (!copySourceData(data, "FieldsDefine.ini"))
        return 1;

    RecordingMessageSink messages;
    TSendKeyKio sender;
    InitMainFormTables();
    {
        BrowserSession::Options options;
        options.display = BrowserOptions::Display::Headed;
        BrowserSession session(options);
        TMain main;
        main.Timer1->stop();
        main.ShuppinFields = new TShuppinFields(&main.Browser);
        main.ShuppinFields->SendKey = &sender;
        if (main.ShuppinFields->LoadDefinition() != 0)
            return 1;
        main.Browser.IE = session.startBrowser();
        main.BrowserWnd = static_cast<HWND>(main.Browser.IE.OlePropertyGet("HWND").ToInt());
        main.BrowserAttached = 1;
        if (main.Browser.GetDocument() != 0)
            return 1;
        main.TempPriceSelect->SetItemIndex(0);
        main.StartPrice1->setText("1500");
        main.BuyPrice1->setText("2500");
        main.TimeSway->SetItemIndex(1);
        TimeSplit split;
        split.follow(
            std::dynamic_pointer_cast<BrowserWindow>(main.Browser.IE.Object())->page()->connection());
        double fillAbove = 0;
        TimeSplit::Times fillSplit;

        // One item set on a fresh listing page; -1 when it did not do its work.
        auto itemSet = [&](bool send) -> double {
            if (main.Browser.NavigateComplete(session.site().siteUrl("/jp/show/submit?category=1001")) != 0)
                return -1;
            // Every round adds the rows a fresh page lacks, as the first
            // listing of a run does.
            main.ShuppinFields->BankDefaultNum = 1;
            main.ShuppinFields->KessaiDefaultNum = 1;
            main.FillClosingDates();
            main.ClosingDate->setCurrentIndex(3);
            main.ClosingDateChange(nullptr);
            main.ClosingTime->setCurrentIndex(7);
            main.SendSelect->SetItemIndex(send ? 0 : 1);
            std::size_t before = session.site().records("preview").size();

            QElapsedTimer timer;
            split.start();
            timer.start();
            main.SetShuppinClick(nullptr);
            double ms = timer.nsecsElapsed() / 1e6;
            if (!send) {
                const TimeSplit::Times t = split.sinceStart();
                fillAbove += ms - FixedSleepMs;
                fillSplit = { fillSplit.browser + t.browser, fillSplit.client + t.client,
                    fillSplit.keys + t.keys, fillSplit.windows + t.windows };
            }

            bool sent = session.site().waitForRecord("preview", send ? 10000 : 0)
                && session.site().records("preview").size() == before + 1;
            if (!messages.messages.empty() || sent != send
                || (!send && main.Browser.GetFormValue(0, "PayName2").empty()))
                return -1;
            return ms;
        };
        // The median of the rounds after a first one that warms the page up.
        auto median = [&](bool send, std::vector<double>& times) -> double {
            for (int round = 0; round <= Rounds; ++round) {
                double ms = itemSet(send);
                if (ms < 0)
                    return -1;
                if (round > 0)
                    times.push_back(ms);
            }
            std::vector<double> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            return sorted[sorted.size() / 2];
        };
        auto report = [](const char* what, double ms, const std::vector<double>& times) {
            std::printf("%s: median %.1f ms, on top of the sleeps %.1f ms (%.1f%%) [", what, ms,
                ms - FixedSleepMs, 100.0 * (ms - FixedSleepMs) / FixedSleepMs);
            for (double t : times)
                std::printf(" %.0f", t);
            std::printf(" ]\n");
        };

        std::vector<double> sendTimes, fillTimes;
        double withSend = median(true, sendTimes);
        fillAbove = 0;
        fillSplit = {};
        double fillOnly = median(false, fillTimes);
        const double splitAbove = fillAbove;
        const TimeSplit::Times splitTimes = fillSplit;
        if (withSend < 0 || fillOnly < 0) {
            std::fprintf(stderr, "an item set did not do its work\n");
            return 1;
        }

        // Messages of one item set (the page's load included).
        auto window = std::dynamic_pointer_cast<BrowserWindow>(main.Browser.IE.Object());
        const long sentBefore = window->page()->connection()->messagesSent();
        if (itemSet(false) < 0)
            return 1;
        const long perItemSet = window->page()->connection()->messagesSent() - sentBefore;

        // Memory: a few rounds to settle, then a hundred.
        for (int i = 0; i < 5; ++i)
            itemSet(false);
        const long memoryBefore = anonymousKb();
        const std::size_t heapBefore = mallinfo2().uordblks;
        for (int i = 0; i < MemoryRounds; ++i)
            if (itemSet(false) < 0)
                return 1;
        const long memoryAfter = anonymousKb();
        const std::size_t heapAfter = mallinfo2().uordblks;

        // What one driver call costs here.
        const int calls = 200;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            main.Browser.ExistsByName("Quantity");
        double perCall = timer.nsecsElapsed() / 1e6 / calls;

        std::printf(
            "item set on the practice page (headed Chromium, real keys, 3 rows added), %d rounds each\n",
            Rounds);
        std::printf("fixed sleeps: %.1f ms\n", FixedSleepMs);
        report("item set, sent (includes the wait for the confirmation page)", withSend, sendTimes);
        report("item set, not sent", fillOnly, fillTimes);
        std::printf("driver call ExistsByName: %.2f ms each\n", perCall);
        std::printf("time above the sleeps of the item sets not sent, all rounds:\n  %s\n  %s\n",
            TimeSplit::heads(), TimeSplit::row(splitAbove, splitTimes).c_str());
        std::printf("protocol messages per item set (navigation and waits included): %ld\n", perItemSet);
        std::printf("anonymous memory over %d item sets: %ld kB -> %ld kB (%+ld kB, %.1f kB each); goal "
                    "within 1 MB: %s\n",
            MemoryRounds, memoryBefore, memoryAfter, memoryAfter - memoryBefore,
            double(memoryAfter - memoryBefore) / MemoryRounds,
            memoryAfter - memoryBefore < 1024 ? "met" : "not met");
        std::printf("heap in use over the same item sets (the site's records included): %+ld kB\n",
            (static_cast<long>(heapAfter) - static_cast<long>(heapBefore)) / 1024);
        std::printf("goal: under 10%% on top of the sleeps: %s\n",
            fillOnly - FixedSleepMs < 0.1 * FixedSleepMs ? "met" : "not met");
    }
    FreeMainFormTables();
    return 0;
}
