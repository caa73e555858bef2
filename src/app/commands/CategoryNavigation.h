#pragma once

#include "app/commands/BarSteps.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class IECtrl;
class QTimer;
class TSendKeyKio;
class TStringList;

// The category area of the bar: the category button shows the picker
// without blocking and the poll timer waits for its answer; a chosen
// category's listing page is opened, its insertion notice confirmed and its
// description editor switched to tag input. With Shift the last category
// is opened again without the picker.
class CategoryNavigation {
public:
    class Bar : public BarSteps {
    public:
        // Whether Shift is held at this moment.
        virtual bool ShiftHeld() = 0;
        // Shows the picker with its history read again; the first showing
        // makes it and reads its category tree.
        virtual void ShowCategoryPicker() = 0;
        // The picker's answer: 0 pending, 1 chosen (number set), 2
        // cancelled, -1 no picker (the close sequence freed it). An answer
        // (1 or 2) hides the picker and resets it for the next showing.
        virtual int TakePickerAnswer(AnsiString& number) = 0;
    };

    struct Members {
        IECtrl& Browser;
        HWND& BrowserWnd;
        TStringList*& SystemValues;
        AnsiString& LastCategory;
        TSendKeyKio*& SendKey;
        QTimer& Timer2; // the picker's poll
    };

    CategoryNavigation(Members members, Bar& bar);

    void CategoryButtonClick();
    void Timer2Timer();
    void GotoGategory(AnsiString number);
    // Presses the insertion notice's button: 0 pressed, -1 otherwise.
    int WaitInsertionConfirm();

    static constexpr int PollMilliseconds = 300;
    static constexpr int PageSeconds = 10;
    static constexpr int NoticeTries = 100;
    static constexpr const char* NoticeButton = "auc_insertion_ok";
    static constexpr const char* TagInputLink = "HTMLタグ入力";

private:
    // Gives the bar back from the busy view.
    void endBusy();

    Members m;
    Bar& m_bar;
};
