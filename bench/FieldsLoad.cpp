// Loading FieldsDefine.ini with 1,000 to 10,000 definitions: the program's
// load (TShuppinFields::LoadDefinition) and the option dialog's read, build
// and first showing (FieldsDefineOptions::Read, IniSettingDialog, shown and
// painted once). Goal at 10,000 definitions: both under 1 s, growing
// linearly.

#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>

#include "app/commands/TShuppinFields.h"
#include "bench/support/MedianTime.h"
#include "libs/quenta/FieldsDefineOptions.h"
#include "libs/quenta/IniSettingDialog.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/IniFile.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

// Ten sections of definitions with Japanese values.
void writeDefinitions(const std::string& path, int definitions)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[SYSTEM]\r\nSECTION_NUM=10\r\nSHOUHIN_TITLE=Title\r\nSHOUHIN_SETUMEI=Description\r\n"
           "KAISI_PRICE_SEC_POS=1\r\nKAISI_PRICE_ITEM_POS=1\r\nKIBOU_PRICE_SEC_POS=1\r\n"
           "KIBOU_PRICE_ITEM_POS=2\r\nBANK_NAME_NUM=1\r\nSONOTA_KESSAI_NUM=1\r\nBANK_DEFAULT_NUM=1\r\n"
           "KESSAI_DEFAULT_NUM=1\r\n";
    const AnsiString value = Cp932::fromUtf8("練習銀行 本店");
    for (int n = 1; n <= 10; ++n) {
        out << "[SECTION" << n << "]\r\nNUM=" << definitions / 10 << "\r\n";
        for (int k = 1; k <= definitions / 10; ++k)
            out << "NAME" << k << "=field" << n << "_" << k << "\r\nTYPE" << k << "=TEXT\r\nVALUE" << k << "="
                << value << k << "\r\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScopedDataFolder data;
    const std::string path = data.path() + "FieldsDefine.ini";
    RecordingMessageSink messages;
    std::printf("%12s %14s %16s\n", "definitions", "load (ms)", "dialog (ms)");
    for (int definitions : { 1000, 2500, 5000, 10000 }) {
        writeDefinitions(path, definitions);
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
        std::printf("%12d %14.1f %16.1f\n", definitions, load, dialog);
    }
    return messages.messages.empty() ? 0 : 1;
}
