// Loading FieldsDefine.ini with 1,000 to 10,000 definitions, both in ten
// sections and one definition per section: the program's load
// (TShuppinFields::LoadDefinition) and the option dialog's read, build and
// first showing (FieldsDefineOptions::Read, IniSettingDialog, shown and
// painted once). Goal at 10,000 definitions in either arrangement: both
// under 1 s, growing linearly.
//
// Then the bar's pointing animation with a clip whose header asks for
// 1,000 frames a second, played for 3 s on a shown panel: the frames drawn
// and the program's CPU time over that time. Goal: at most 30 frames a
// second, CPU under 1 %.

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TAnimate.h"
#include "app/commands/TShuppinFields.h"
#include "bench/support/MedianTime.h"
#include "libs/quenta/FieldsDefineOptions.h"
#include "libs/quenta/IniSettingDialog.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/IniFile.h"
#include "tests/support/ClipFile.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

// `definitions` definitions with Japanese values in `sections` sections.
void writeDefinitions(const std::string& path, int definitions, int sections)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[SYSTEM]\r\nSECTION_NUM=" << sections
        << "\r\nSHOUHIN_TITLE=Title\r\nSHOUHIN_SETUMEI=Description\r\n"
           "KAISI_PRICE_SEC_POS=1\r\nKAISI_PRICE_ITEM_POS=1\r\nKIBOU_PRICE_SEC_POS=2\r\n"
           "KIBOU_PRICE_ITEM_POS=1\r\nBANK_NAME_NUM=1\r\nSONOTA_KESSAI_NUM=1\r\nBANK_DEFAULT_NUM=1\r\n"
           "KESSAI_DEFAULT_NUM=1\r\n";
    const AnsiString value = Cp932::fromUtf8("練習銀行 本店");
    for (int n = 1; n <= sections; ++n) {
        out << "[SECTION" << n << "]\r\nNUM=" << definitions / sections << "\r\n";
        for (int k = 1; k <= definitions / sections; ++k)
            out << "NAME" << k << "=field" << n << "_" << k << "\r\nTYPE" << k << "=TEXT\r\nVALUE" << k << "="
                << value << k << "\r\n";
    }
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Plays the clip for `seconds` on a shown panel; prints frames a second
// and CPU share.
bool playClip(const QString& clip, int seconds)
{
    QWidget panel;
    panel.resize(200, 100);
    TAnimate animate(&panel);
    if (!animate.SetFileName(clip))
        return false;
    panel.show();
    animate.SetActive(true);
    // The clip has more frames than can be played in that time: the frame
    // reached is the number of frames played.
    const int first = animate.CurrentFrame();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const int frames = animate.CurrentFrame() - first;
    const double cpu = cpuSeconds() - cpuBefore;
    const double elapsed = wall.elapsed() / 1000.0;
    std::printf(
        "%-28s %10.1f %16.2f\n", "clip stating 1000 frames/s", frames / elapsed, 100.0 * cpu / elapsed);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScopedDataFolder data;
    const std::string path = data.path() + "FieldsDefine.ini";
    RecordingMessageSink messages;
    // "clip" as the argument: the animation only.
    const bool clipOnly = argc > 1 && std::string(argv[1]) == "clip";
    if (!clipOnly)
        std::printf("%12s %10s %14s %16s\n", "definitions", "sections", "load (ms)", "dialog (ms)");
    for (int definitions : { 1000, 2500, 5000, 10000 }) {
        if (clipOnly)
            break;
        for (int sections : { 10, definitions }) {
            writeDefinitions(path, definitions, sections);
            double load = medianMs(5, [] {
                TShuppinFields fields(nullptr);
                if (fields.LoadDefinition() != 0)
                    std::fprintf(stderr, "load failed\n");
            });
            double dialog = medianMs(3, [&] {
                TIniFile ini(path);
                IniSettingDialog shown(FieldsDefineOptions::Read(ini));
                // shown and painted once, as the seller first sees it
                shown.show();
                QApplication::processEvents();
                shown.grab();
            });
            std::printf("%12d %10d %14.1f %16.1f\n", definitions, sections, load, dialog);
        }
    }

    std::printf("\n%-28s %10s %16s\n", "animation", "frames/s", "CPU (%)");
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("fast.avi"));
    if (!WriteClipFile(clip, 32, 32, 1000, 1000) || !playClip(clip, 3)) {
        std::fprintf(stderr, "the clip could not be played\n");
        return 1;
    }
    return messages.messages.empty() ? 0 : 1;
}
