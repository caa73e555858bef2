// The category area's place in the bar: the picker window, the poll timer
// and the handlers, which forward to CategoryNavigation.

#include "app/TMain.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

#include "app/AreaMembers.h"
#include "app/TCategory.h"
#include "app/TMainSteps.h"
#include "app/commands/CategoryNavigation.h"

class TMainCategoryBar : public TMainSteps<CategoryNavigation::Bar> {
public:
    using TMainSteps::TMainSteps;

    // Reads the live keyboard state at the moment of the call, not the state stored in an event,
    // so it is true only while Shift is actually held down.
    bool ShiftHeld() override { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }

    // The picker is created once, with no parent, and then reused. History is reloaded on every
    // show, but the category tree is loaded only on the first show, when made is true.
    void ShowCategoryPicker() override
    {
        TCategory*& picker = m_main.Category;
        const bool made = picker == nullptr;
        if (made)
            picker = new TCategory(nullptr, m_main.DataFolder);
        picker->show();
        picker->LoadHistory();
        if (made)
            picker->LoadCategoryTree();
    }

    // Answers 1 and 2 hide the picker and reset ResultCode to 0, so the same answer is not taken
    // twice. Only 1 copies CategoryNo into number. Any other answer, such as 0, leaves the picker
    // open and number untouched. -1 means no picker was ever made.
    int TakePickerAnswer(AnsiString& number) override
    {
        TCategory* picker = m_main.Category;
        if (!picker)
            return -1;
        const int answer = picker->ResultCode;
        if (answer == 1 || answer == 2) {
            picker->hide();
            picker->ResultCode = 0;
            if (answer == 1)
                number = AnsiString(picker->CategoryNo);
        }
        return answer;
    }
};

CategoryNavigation::Members CategoryNavigationMembers(TMain& main)
{
    // Timer2 is dereferenced here, so it must exist before categoryNavigation() is first called.
    return { main.Browser, main.BrowserWnd, main.SystemValues, main.LastCategory, main.SendKey,
        *main.Timer2 };
}

CategoryNavigation& TMain::categoryNavigation()
{
    if (!m_categoryNavigation) {
        auto bar = std::make_shared<TMainCategoryBar>(*this);
        m_categoryBar = bar;
        // Same lazy pattern as the other areas: m_categoryBar keeps the bar alive, because
        // CategoryNavigation is given it by reference.
        m_categoryNavigation = std::make_shared<CategoryNavigation>(CategoryNavigationMembers(*this), *bar);
    }
    return *m_categoryNavigation;
}

void TMain::ConnectCategoryCommands()
{
    connect(CategoryButton, &QPushButton::clicked, this, [this] { CategoryButtonClick(CategoryButton); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
}

void TMain::CategoryButtonClick(TObject*)
{
    categoryNavigation().CategoryButtonClick();
}

void TMain::Timer2Timer(TObject*)
{
    categoryNavigation().Timer2Timer();
}

void TMain::GotoGategory(AnsiString number)
{
    categoryNavigation().GotoGategory(number);
}

int TMain::WaitInsertionConfirm()
{
    return categoryNavigation().WaitInsertionConfirm();
}
