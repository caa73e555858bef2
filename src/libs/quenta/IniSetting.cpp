#include "libs/quenta/IniSetting.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include <QDialog>

#include "libs/quenta/FieldsDefineOptions.h"
#include "libs/quenta/IniSettingDialog.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IniFile.h"

namespace {

IniSettingAnswerer& answerer()
{
    static IniSettingAnswerer current;
    return current;
}

void fileError(const QString& text)
{
    MessageBox(text, QStringLiteral("エラー"), MessageIcon::Error);
}

// The changes are made on a copy that then replaces the file at once, so
// a failed write leaves the file as it was.
void writeChanges(
    const std::string& path, const FieldsDefineOptions& after, const FieldsDefineOptions& before)
{
    const std::string copy = path + ".edit";
    {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        if (!in || !out)
            throw std::runtime_error("cannot copy " + path);
    }
    try {
        TIniFile edit(copy);
        after.WriteChanges(edit, before);
    } catch (...) {
        std::remove(copy.c_str());
        throw;
    }
    if (std::rename(copy.c_str(), path.c_str()) != 0) {
        std::remove(copy.c_str());
        throw std::runtime_error("cannot replace " + path);
    }
}

} // namespace

void SetIniSettingAnswerer(IniSettingAnswerer a)
{
    answerer() = std::move(a);
}

int IniSetting(const char* path)
{
    if (!path || !*path)
        return 0;
    TIniFile ini(path);
    if (!ini.FileExists()) {
        fileError(QStringLiteral("FieldsDefine.iniがありません。"));
        return 0;
    }
    if (!std::ifstream(path, std::ios::binary)) {
        fileError(QStringLiteral("フィールド定義ファイルのオープンに失敗しました。"));
        return 0;
    }
    const FieldsDefineOptions before = FieldsDefineOptions::Read(ini);

    IniSettingDialog dialog(before);
    int result = answerer() ? answerer()(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return 0;
    const FieldsDefineOptions after = dialog.Options();
    if (after == before)
        return 0;
    try {
        writeChanges(path, after, before);
    } catch (const std::exception&) {
        fileError(QStringLiteral("FieldsDefine.iniの書き込みに失敗しました。"));
        return 0;
    }
    return 1;
}
