/*
 * Opens a category's listing page and prepares it for input. Timer2 polls the picker until it
 * answers. GotoGategory then navigates to SHUPPIN_URL plus the number, confirms the insertion
 * notice, and activates the tag-input link by focusing it and sending Enter. Every exit from the
 * navigation leaves the busy view through endBusy.
 */
#include "app/commands/CategoryNavigation.h"

#include <QTimer>

#include "automation/IECtrl.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StringList.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

CategoryNavigation::CategoryNavigation(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

void CategoryNavigation::CategoryButtonClick()
{
    // Shift repeats the last category only after one has been opened; with none remembered, Shift
    // is ignored.
    if (!m.LastCategory.empty() && m_bar.ShiftHeld()) {
        GotoGategory(m.LastCategory);
        return;
    }
    m_bar.ShowCategoryPicker();
    m.Timer2.setInterval(PollMilliseconds);
    m.Timer2.start();
}

void CategoryNavigation::Timer2Timer()
{
    // The timer is stopped on every tick and restarted only while the answer is pending, so
    // polling ends on any answer.
    m.Timer2.stop();
    AnsiString number;
    switch (m_bar.TakePickerAnswer(number)) {
    case 0:
        m.Timer2.start();
        break;
    case 1:
        GotoGategory(number);
        break;
    default: // cancelled, or the close sequence freed the picker
        break;
    }
}

void CategoryNavigation::GotoGategory(AnsiString number)
{
    m_bar.SetBusyView(0);
    AnsiString address = m.SystemValues->Values("SHUPPIN_URL") + number;
    int result = m.Browser.NavigateComplete(address);
    // -99 marks a failed browser call, which goes to the bar's failure handling; -2 means the page
    // did not switch.
    if (result == -99) {
        m_bar.HandleBrowserFailure(); // a lost browser is attached or started again
        endBusy();
        return;
    }
    if (result == -2) {
        ShowMessage(QStringLiteral("出品ページに切り替わりません。"));
        endBusy();
        return;
    }
    if (WaitInsertionConfirm() == -1) {
        endBusy();
        return;
    }
    if (m.Browser.GetElementsByTagName("a") < 0) {
        ShowMessage(QStringLiteral("LINKを取得できません。"));
        endBusy();
        return;
    }
    int count = m.Browser.GetElementCount();
    if (count < 0) {
        ShowMessage(QStringLiteral("Aタグの数が取得できません。"));
        endBusy();
        return;
    }
    const QString switchText = QString::fromUtf8(TagInputLink);
    // Only the first link whose text matches is activated; if none matches, the category still
    // counts as opened below.
    for (int i = 0; i < count; ++i) {
        if (m.Browser.GetItemText(i) == switchText) {
            ProcessMessages();
            m.Browser.FocusItem(i);
            ProcessMessages();
            // The Enter key goes to the active window, so the browser is brought to the front
            // first.
            SetForegroundWindow(m.BrowserWnd);
            Sleep(100);
            m.SendKey->SendKeys("{ENTER}", true); // activates the focused link
            break;
        }
    }
    endBusy();
    m.LastCategory = number;
    m_bar.MovePointerMark(BarSteps::Mark::Upload);
}

int CategoryNavigation::WaitInsertionConfirm()
{
    if (m.Browser.WaitBusy(PageSeconds) < 0)
        return -1;
    if (m.Browser.WaitComplete(PageSeconds) < 0)
        return -1;
    ProcessMessages();
    Sleep(50);
    // After the page has loaded, the notice button is polled up to NoticeTries times, 100 ms
    // apart, about 10 seconds.
    for (int tries = 0; tries < NoticeTries; ++tries) {
        if (m.Browser.ExistsByName(NoticeButton))
            return m.Browser.ClickFormItem(0, NoticeButton) == 0 ? 0 : -1;
        Sleep(100);
    }
    ShowMessage(QStringLiteral("確認ボタンが表示されません。表示されたら手動で行って下さい。"));
    return -1;
}

void CategoryNavigation::endBusy()
{
    m_bar.SetBusyView(1);
}
