// Time of the bulk relisting of 120 auctions ended without a winner on the
// practice site, in headed Chromium with real key strokes, per auction,
// against the sleeps and waits the run prescribes: the fixed sleeps (100 ms
// after opening the item page, 20 ms before counting its links, 50 ms
// before the insertion notice is looked for, the fill's 200, 300 and 200 ms
// after its key strokes) and the driver's waits for the pages (5 ms polls,
// each followed by the application's pending messages). Goal: the rest
// under 5 % of the time. Fails unless every auction was relisted exactly
// once and only the question and the end message were shown. An argument
// runs another count of auctions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "app/TMain.h"
#include "app/commands/TShuppinFields.h"
#include "automation/TSendKeyKio.h"
#include "bench/support/SourceData.h"
#include "bench/support/TimeSplit.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/vcl/StringList.h"
#include "platform/win/TimeSource.h"
#include "site/EndedAuctions.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

int Auctions = 120;
const double SleepsPerAuctionMs = 100 + 20 + 50 + 200 + 300 + 200;
// The driver's wait polls (every other sleep is a fixed one).
const std::uint32_t PollMs = 5;

// The real time, with the time spent in fixed sleeps and in the waits'
// polls (the poll's sleep and the message handling right after it) added
// up apart.
class MeasuredTime : public TimeSource {
public:
    void sleep(std::uint32_t milliseconds) override
    {
        const double spent = timed([&] { m_real.sleep(milliseconds); });
        m_afterPoll = milliseconds == PollMs;
        (m_afterPoll ? waitMs : fixedMs) += spent;
    }
    void processMessages() override
    {
        const double spent = timed([&] { m_real.processMessages(); });
        (m_afterPoll ? waitMs : pumpMs) += spent;
        m_afterPoll = false;
    }
    std::int64_t nowMilliseconds() override { return m_real.nowMilliseconds(); }

    double fixedMs = 0;
    double waitMs = 0;
    double pumpMs = 0;

private:
    template <typename Work> static double timed(Work work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    RealTimeSource m_real;
    bool m_afterPoll = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        Auctions = std::max(1, std::atoi(argv[1]));
    DesktopSession desktop;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiotu"));

    ScopedDataFolder data;
    if (!copySourceData(data, "FieldsDefine.ini"))
        return 1;

    RecordingMessageSink messages;
    InitMainFormTables();
    int failed = 0;
    {
        BrowserSession::Options options;
        options.display = BrowserOptions::Display::Headed;
        BrowserSession session(options);
        session.site().auctions().seed(EndedAuctions(Auctions));
        session.site().reset();

        TMain main;
        main.Timer1->stop();
        main.SystemValues = new TStringList();
        std::ifstream ini(sourceFile("data/System.ini"), std::ios::binary);
        for (std::string line; std::getline(ini, line);)
            if (line.find('=') != std::string::npos && line[0] != ';')
                main.SystemValues->Add(line.substr(0, line.find_last_not_of("\r") + 1));
        main.SendKey = new TSendKeyKio();
        main.ShuppinFields = new TShuppinFields(&main.Browser);
        main.ShuppinFields->SendKey = main.SendKey;
        if (main.ShuppinFields->LoadDefinition() != 0)
            return 1;
        main.FillClosingDates();
        main.ClosingDate->setCurrentIndex(1);
        main.ClosingDateChange(nullptr);
        main.ClosingTime->setCurrentIndex(10);
        main.Browser.IE = session.startBrowser();
        main.BrowserWnd = static_cast<HWND>(main.Browser.IE.OlePropertyGet("HWND").ToInt());
        main.BrowserAttached = 1;
        if (main.Browser.GetDocument() != 0
            || main.Browser.NavigateComplete(session.site().siteUrl("/jp/my/closed?hasWinner=0")) != 0)
            return 1;

        messages.answers = { IDYES };
        MeasuredTime time;
        QElapsedTimer timer;
        TimeSplit split;
        split.follow(
            std::dynamic_pointer_cast<BrowserWindow>(main.Browser.IE.Object())->page()->connection());
        {
            ScopedCurrent<TimeSource> useTime(time);
            timer.start();
            main.ReShuppinAllClick(main.ReShuppinAll);
        }
        const double totalMs = timer.nsecsElapsed() / 1e6;

        std::map<std::string, int> relistings;
        for (const SiteRecord& r : session.site().records("auction_created"))
            if (!r.field("origin").empty())
                ++relistings[r.field("origin")];
        int once = 0;
        for (const auto& [id, count] : relistings)
            once += count == 1 ? 1 : 0;
        failed
            = once != Auctions || relistings.size() != std::size_t(Auctions) || messages.messages.size() != 2;

        const double outsideMs = totalMs - time.fixedMs - time.waitMs;
        auto perAuction = [](double ms) { return ms / Auctions; };
        std::printf(
            "bulk relisting of %d auctions on the practice site (headed Chromium, real keys)\n", Auctions);
        std::printf("relisted once: %d of %zu relisted; list views %zu; messages %zu\n", once,
            relistings.size(), session.site().records("list_view").size(), messages.messages.size());
        std::printf("whole run: %.1f s\n", totalMs / 1000);
        std::printf("per auction (ms):\n");
        std::printf("  whole                 %8.1f\n", perAuction(totalMs));
        std::printf("  fixed sleeps          %8.1f  (prescribed %.0f)\n", perAuction(time.fixedMs),
            SleepsPerAuctionMs);
        std::printf("  waits for the pages   %8.1f  (5 ms polls and the messages after them)\n",
            perAuction(time.waitMs));
        std::printf("  outside them          %8.1f  (%.1f %% of the whole; goal under 5 %%)\n",
            perAuction(outsideMs), 100.0 * outsideMs / totalMs);
        std::printf("    of which other message handling %.1f\n", perAuction(time.pumpMs));
        std::printf("the time outside them, whole run:\n  %s\n  %s\n", TimeSplit::heads(),
            TimeSplit::row(outsideMs, split.sinceStart()).c_str());
    }
    FreeMainFormTables();
    return failed;
}
