// Start-up of the bar: from creating the window to the bar on screen, the
// start-up sequence itself (the browser step is not part of it here), and
// the processor time the waiting bar takes with the pointing animation
// playing, with it stopped, and with auto-hide armed.
//
// Runs on $DISPLAY when there is one, else on the offscreen platform.
// Usage: bench_Startup [idle seconds, default 5; 60 for the animation's figure]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "app/TMainForInst1.h"
#include "app/TMinForm1.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

double processSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void writeLines(const QString& path, std::initializer_list<const char*> lines)
{
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    for (const char* line : lines)
        out << Cp932::fromUtf8(line) << "\r\n";
}

void installData(const ScopedDataFolder& data)
{
    const QString folder = QString::fromStdString(data.path());
    writeLines(folder + QStringLiteral("System.ini"),
        { "[SYSTEM]", "LOGIN_URL=https://login.kiotu.test/config/login",
            "SHUPPIN_URL=http://auctions.kiotu.test/jp/show/submit?category=",
            "RESHUPPIN_URL=http://page.auctions.kiotu.test/jp/show/resubmit?aID=",
            "SHUPPIN_END_URL=http://auctions.kiotu.test/jp/my/closed?hasWinner=",
            "RAKUSATUNASHI_PAGE=http://auctions.kiotu.test/jp/my/closed?hasWinner=0",
            "RESHUPPIN_STR=再出品する", "SHUPPINZUMI_MSG=このオークションは既に再出品されています",
            "SHUPPIN_CHUU_URL=http://auctions.kiotu.test/jp/my/selling?list=current",
            "PIC_UPLOAD_URL=http://auctions.kiotu.test/jp/show/image", "INIT_START=1", "EXCEL_DIR=/tmp/",
            "YAHOO_ID=practice_seller", "PASSWORD=secret", "[FormInfo1]", "START_PRICE1=500",
            "BUY_PRICE1=900" });
    writeLines(folder + QStringLiteral("FieldsDefine.ini"),
        { "[SYSTEM]", "SECTION_NUM=1", "SHOUHIN_TITLE=Title", "SHOUHIN_SETUMEI=Description",
            "KAISI_PRICE_SEC_POS=1", "KAISI_PRICE_ITEM_POS=1", "KIBOU_PRICE_SEC_POS=1",
            "KIBOU_PRICE_ITEM_POS=2", "BANK_NAME_NUM=1", "SONOTA_KESSAI_NUM=1", "BANK_DEFAULT_NUM=1",
            "KESSAI_DEFAULT_NUM=1", "[SECTION1]", "NUM=2", "NAME1=StartPrice", "TYPE1=TEXT", "VALUE1=1000",
            "NAME2=BidOrBuyPrice", "TYPE2=TEXT", "VALUE2=3000" });
}

// Percent of one processor used while the event loop waits for `seconds`.
double idlePercent(QApplication& app, int seconds)
{
    const double cpu0 = processSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    return 100.0 * (processSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 5;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiotu"));
    ScopedDataFolder data;
    installData(data);
    // The pictures beside the program (the build copies them there), or the
    // source tree's when KIOTU_SOURCE_DIR names it.
    const QString source = qEnvironmentVariable("KIOTU_SOURCE_DIR");
    const QString pictures = source.isEmpty()
        ? QCoreApplication::applicationDirPath() + QStringLiteral("/../src")
        : source + QStringLiteral("/assets");
    // The program folder: the pictures and the animation the build drew.
    QTemporaryDir program;
    const QString assets = program.path();
    for (const QString& name : QDir(pictures).entryList({ QStringLiteral("*.bmp") }))
        QFile::copy(pictures + "/" + name, assets + "/" + name);
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/here.avi"),
        assets + QStringLiteral("/here.avi"));

    // No browser servers are registered, so the browser step ends at once
    // with its message, answered here.
    RecordingMessageSink messages;

    InitMainFormTables();
    QElapsedTimer clock;
    clock.start();
    auto* bar = new TMainForInst1(nullptr, assets);
    MainForInst1 = bar;
    MinForm1 = new TMinForm1(bar);
    bar->Timer4->stop(); // start-up is run and timed below, not 200 ms later
    bar->show();
    while (!(bar->windowHandle() && bar->windowHandle()->isExposed()) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    bar->repaint();
    const double visibleMs = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    bar->Timer1Timer();
    const double startupMs = double(clock.nsecsElapsed()) / 1e6;

    std::printf("platform:                 %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("bar picture size:         %dx%d\n", bar->width(), bar->height());
    std::printf("creation to visible bar:  %.1f ms (target: under 300 ms)\n", visibleMs);
    std::printf("start-up sequence:        %.1f ms (without the browser step)\n", startupMs);
    std::printf("visible bar + start-up:   %.1f ms\n", visibleMs + startupMs);
    for (const MessageRecord& m : messages.messages)
        std::printf("message during start-up:  %s\n", qPrintable(m.text));
    std::fflush(stdout);

    // The animation stands on the main panel: show that one.
    if (!bar->MainPanel->isVisible())
        bar->SideButtonClick();
    std::printf("pointing animation:       %s, %d frames at %.1f per second\n",
        bar->Animate1->Playing() ? "playing" : "not playing", bar->Animate1->FrameCount(),
        bar->Animate1->FrameRate());
    std::fflush(stdout);
    std::printf("idle CPU, animation on:   %.2f %% of one core over %d s (target: under 1 %%)\n",
        idlePercent(app, idleSeconds), idleSeconds);
    bar->Animate1->SetActive(false);
    std::printf("idle CPU, animation off:  %.2f %% of one core over %d s\n", idlePercent(app, idleSeconds),
        idleSeconds);
    bar->Animate1->SetActive(true);
    bar->Image3Click();
    QCursor::setPos(bar->geometry().center()); // keeps the bar shown
    std::printf("idle CPU, auto-hide on:   %.2f %% of one core over %d s\n", idlePercent(app, idleSeconds),
        idleSeconds);

    delete MinForm1;
    MinForm1 = nullptr;
    delete bar;
    MainForInst1 = nullptr;
    FreeMainFormTables();
    return 0;
}
