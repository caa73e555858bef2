#include "libs/quenta/IniSetting.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <QDialog>

#include "libs/quenta/FieldsDefineOptions.h"
#include "libs/quenta/IniSettingDialog.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FileReplacement.h"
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

// The changes are made on a copy that then replaces the file at once (its
// mode and a link to it kept), so a failed write leaves the file as it was.
void writeChanges(
    const std::string& path, const FieldsDefineOptions& after, const FieldsDefineOptions& before)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            throw std::runtime_error("cannot read " + path);
    }
    FileReplacement copy(path);
    if (!copy.open() || !copy.write(bytes))
        throw std::runtime_error(copy.error());
    {
        TIniFile edit(copy.tempPath());
        after.WriteChanges(edit, before);
    }
    if (!copy.commit())
        throw std::runtime_error(copy.error());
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
    if (!ini.Readable()) {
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
