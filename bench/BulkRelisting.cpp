// Time of the bulk relisting of 120 auctions ended without a winner on the
// practice site, in headed Chromium with real key strokes, per auction,
// against the fixed sleeps the run prescribes for each auction: 100 ms
// after opening the item page, 20 ms before counting its links, 50 ms
// before the insertion notice is looked for, and the fill's 200, 300 and
// 200 ms after its key strokes. Goal: the rest under 5 % of the time.
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TMain.h"
#include "app/commands/TShuppinFields.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/StringList.h"
#include "site/EndedAuctions.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

const int Auctions = 120;
const double SleepsPerAuctionMs = 100 + 20 + 50 + 200 + 300 + 200;

std::string sourceFile(const std::string& relative)
{
    QByteArray root = qgetenv("KIOTU_SOURCE_DIR");
    return (root.isEmpty() ? std::string(".") : root.toStdString()) + "/" + relative;
}

} // namespace

int main(int argc, char** argv)
{
    DesktopSession desktop;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiotu"));

    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir(config.path()).mkpath("Kiotu");
    {
        std::ifstream in(sourceFile("data/FieldsDefine.ini"), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "data/FieldsDefine.ini not found; set KIOTU_SOURCE_DIR\n");
            return 1;
        }
        std::ofstream(config.path().toStdString() + "/Kiotu/FieldsDefine.ini", std::ios::binary)
            << in.rdbuf();
    }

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
        QElapsedTimer timer;
        timer.start();
        main.ReShuppinAllClick(main.ReShuppinAll);
        const double totalMs = timer.nsecsElapsed() / 1e6;

        int relisted = 0;
        for (const SiteRecord& r : session.site().records("auction_created"))
            relisted += r.field("origin").empty() ? 0 : 1;
        failed = relisted != Auctions || messages.messages.size() != 2;
        const double perAuction = totalMs / Auctions;
        std::printf(
            "bulk relisting of %d auctions on the practice site (headed Chromium, real keys)\n", Auctions);
        std::printf("relisted: %d, messages: %zu\n", relisted, messages.messages.size());
        std::printf("whole run: %.1f s\n", totalMs / 1000);
        std::printf("per auction: %.1f ms; prescribed sleeps %.1f ms; outside them %.1f ms (%.1f %%)\n",
            perAuction, SleepsPerAuctionMs, perAuction - SleepsPerAuctionMs,
            100.0 * (perAuction - SleepsPerAuctionMs) / perAuction);
    }
    FreeMainFormTables();
    return failed;
}
