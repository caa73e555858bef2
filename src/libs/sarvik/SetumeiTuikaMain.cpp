#include "libs/sarvik/SetumeiTuikaMain.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "automation/IECtrl.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IniFile.h"
#include "platform/win/SpecialFolders.h"

namespace {

SetumeiTuikaAnswerer& answerer()
{
    static SetumeiTuikaAnswerer current;
    return current;
}

// The description field's element name from the field definitions; empty
// when the file or the key is missing.
AnsiString descriptionFieldName()
{
    AnsiString folder;
    if (!SHGetSpecialFolderPath(CSIDL_APPDATA, folder))
        return AnsiString();
    TIniFile ini(folder + "/Kiotu/FieldsDefine.ini");
    if (!ini.FileExists())
        return AnsiString();
    return ini.ReadString("SYSTEM", "SHOUHIN_SETUMEI", "");
}

// The dialog; the typed text, or an empty text when cancelled.
QString askText()
{
    QDialog dialog;
    dialog.setObjectName("SetumeiTuikaDialog");
    dialog.setWindowTitle(QStringLiteral("説明文追加"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("商品説明の末尾に追加する文章:"), &dialog));
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName("AddText");
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("追加"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(420, 220);
    const int result = answerer() ? answerer()(dialog) : dialog.exec();
    return result == QDialog::Accepted ? text->toPlainText() : QString();
}

} // namespace

void SetSetumeiTuikaAnswerer(SetumeiTuikaAnswerer a)
{
    answerer() = std::move(a);
}

int SetumeiTuikaMain(IECtrl* browser)
{
    if (!browser)
        return -1;
    const AnsiString name = descriptionFieldName();
    if (name.empty()) {
        ShowMessage(QStringLiteral("FieldsDefine.iniに説明文の欄(SHOUHIN_SETUMEI)が有りません。"));
        return -1;
    }
    if (!browser->ExistsByName(name.c_str())) {
        ShowMessage(QStringLiteral(
            "表示中のページに説明文の欄が有りません。\n出品ページか再出品ページで行って下さい。"));
        return -1;
    }
    const QString added = askText();
    if (added.isEmpty())
        return 0;
    AnsiString description = browser->GetFormValue(0, name);
    if (!description.empty() && description.back() != '\n')
        description += "\n";
    if (browser->SetFormValue(0, name, description + Cp932::fromUnicode(added)) != 0) {
        ShowMessage(QStringLiteral("説明文の追加に失敗しました。"));
        return -1;
    }
    return 1;
}
