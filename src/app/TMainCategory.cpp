// The category command of the bar: the picker is shown without blocking and
// polled by Timer2; the chosen category's listing page is opened, its
// insertion notice confirmed and its description editor switched to tag
// input.

#include "app/TMain.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/TCategory.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StringList.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

namespace {

const int kPollMs = 300;
const int kPageSeconds = 10;
const int kNoticeTries = 100;
const char* const kNoticeButton = "auc_insertion_ok";
const char* const kTagInputLink = "HTMLタグ入力";

} // namespace

void TMain::ConnectCategoryCommands()
{
    connect(CategoryButton, &QPushButton::clicked, this, [this] { CategoryButtonClick(CategoryButton); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
}

void TMain::CategoryButtonClick(TObject*)
{
    if (!LastCategory.empty() && (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) {
        GotoGategory(LastCategory);
        return;
    }
    if (Category) {
        Category->show();
        Category->LoadHistory();
    } else {
        Category = new TCategory(nullptr, DataFolder);
        Category->show();
        Category->LoadHistory();
        Category->LoadCategoryTree();
    }
    Timer2->setInterval(kPollMs);
    Timer2->start();
}

void TMain::Timer2Timer(TObject*)
{
    Timer2->stop();
    if (!Category) // the close sequence freed the picker
        return;
    if (Category->ResultCode == 1) {
        Category->hide();
        Category->ResultCode = 0;
        GotoGategory(AnsiString(Category->CategoryNo));
    } else if (Category->ResultCode == 2) {
        Category->hide();
        Category->ResultCode = 0;
    } else {
        Timer2->start();
    }
}

void TMain::GotoGategory(AnsiString number)
{
    SetBusyView(0);
    AnsiString address = SystemValues->Values("SHUPPIN_URL") + number;
    int result = Browser.NavigateComplete(address);
    if (result == -99) {
        HandleBrowserFailure(); // a lost browser is attached or started again
        SetBusyView(1);
        return;
    }
    if (result == -2) {
        ShowMessage(QStringLiteral("出品ページに切り替わりません。"));
        SetBusyView(1);
        return;
    }
    if (WaitInsertionConfirm() == -1) {
        SetBusyView(1);
        return;
    }
    if (Browser.GetElementsByTagName("a") < 0) {
        ShowMessage(QStringLiteral("LINKを取得できません。"));
        SetBusyView(1);
        return;
    }
    int count = Browser.GetElementCount();
    if (count < 0) {
        ShowMessage(QStringLiteral("Aタグの数が取得できません。"));
        SetBusyView(1);
        return;
    }
    const QString switchText = QString::fromUtf8(kTagInputLink);
    for (int i = 0; i < count; ++i) {
        if (Browser.GetItemText(i) == switchText) {
            ProcessMessages();
            Browser.FocusItem(i);
            ProcessMessages();
            SetForegroundWindow(BrowserWnd);
            Sleep(100);
            SendKey->SendKeys("{ENTER}", true); // activates the focused link
            break;
        }
    }
    SetBusyView(1);
    LastCategory = number;
    Animate1->move(UploadMarkLeft, UploadMarkTop);
}

int TMain::WaitInsertionConfirm()
{
    if (Browser.WaitBusy(kPageSeconds) < 0)
        return -1;
    if (Browser.WaitComplete(kPageSeconds) < 0)
        return -1;
    ProcessMessages();
    Sleep(50);
    for (int tries = 0; tries < kNoticeTries; ++tries) {
        if (Browser.ExistsByName(kNoticeButton))
            return Browser.ClickFormItem(0, kNoticeButton) == 0 ? 0 : -1;
        Sleep(100);
    }
    ShowMessage(QStringLiteral("確認ボタンが表示されません。表示されたら手動で行って下さい。"));
    return -1;
}
