// The bar's closing lists following an injected clock: the start-up fill,
// the user's choices and the minute clock's refreshes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTimer>

#include "app/TMain.h"
#include "app/TRadioGroup.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/FakeWindowSystem.h"

namespace {

// The fixture builds a TMain with the form tables set up, stops Timer1, and points the slot clock
// at a lambda that reads `now`, so each test sets the time with at() before anything reads it.
class ClosingListsOnTheBar : public ::testing::Test {
protected:
    ClosingListsOnTheBar()
    {
        InitMainFormTables();
        main.Timer1->stop();
        // The lambda captures this, so each later change to now is seen without setting the clock
        // again.
        main.Slots.SetClock([this] { return now; });
    }

    void at(int day, int hour, int minute, int second = 20)
    {
        // The seconds default to 20, the second at which the minute clock fires.
        now = QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
    }
    // Start-up order: the dates first, then the edge-day hours, which depend on the chosen date,
    // then the clock timer.
    void startUp()
    {
        main.FillClosingDates();
        main.FillEdgeDayHours();
        main.ArmClockTimer();
    }
    // The user's choice of a date, then of an hour.
    void choose(int date, int hour = -1)
    {
        // The handler is called directly after the index is set, as a user's choice would trigger
        // it.
        main.ClosingDate->setCurrentIndex(date);
        main.ClosingDateChange(main.ClosingDate);
        if (hour >= 0) {
            main.ClosingTime->setCurrentIndex(hour);
            main.ClosingTimeChange(main.ClosingTime);
        }
    }
    std::string hourText(int i) const
    {
        // Goes from QString through CP932 to UTF-8 so the expected texts can be written as UTF-8
        // literals.
        return Cp932::toUtf8(Cp932::fromUnicode(main.ClosingTime->itemText(i)));
    }

    // windows is declared before main, so it is constructed before main and destroyed after it.
    FakeWindowSystem windows;
    QDateTime now;
    TMain main;
};

} // namespace

TEST_F(ClosingListsOnTheBar, StartUpFillsWithNothingChosenAndArmsTheClock)
{
    // At second 5 the first shot waits 15 s to reach second 20.
    at(14, 12, 59, 5);
    startUp();
    EXPECT_EQ(main.ClosingDateCount, 6);
    EXPECT_EQ(main.ClosingDate->count(), 6);
    EXPECT_EQ(main.ClosingDate->currentIndex(), -1);
    EXPECT_EQ(Cp932::toUtf8(Cp932::fromUnicode(main.ClosingDate->itemText(0))), "16日(水):12/16");
    // No date chosen: the last date's hours; 12:59 + 12 h is 0:59, so all.
    EXPECT_EQ(main.ClosingTime->count(), 24);
    EXPECT_EQ(main.ClosingTime->currentIndex(), -1);
    EXPECT_EQ(hourText(23), "PM１１時～深夜０時");
    EXPECT_TRUE(main.Timer3->isActive());
    EXPECT_TRUE(main.Timer3->isSingleShot());
    EXPECT_EQ(main.Timer3->interval(), 15000);
}

TEST_F(ClosingListsOnTheBar, ChoosingADateRefillsTheHoursAndRestartsTheSway)
{
    at(14, 14, 10);
    startUp();
    main.SwayState = 1;
    // At 14:10 now + 12 h is 2:10, so the first date offers hours 2 to 23, and a date choice
    // resets SwayState to 0.
    choose(0);
    EXPECT_EQ(main.ClosingTime->count(), 22); // 2 ... 23
    EXPECT_EQ(hourText(0), "AM　２時～AM　３時");
    EXPECT_EQ(main.ClosingTime->currentIndex(), -1);
    EXPECT_EQ(main.SwayState, 0);
    choose(3);
    EXPECT_EQ(main.ClosingTime->count(), 24);
    choose(6);
    // The last date, index 6, gets only the hours before 2:10.
    EXPECT_EQ(main.ClosingTime->count(), 2); // 0 and 1
    main.SwayState = -1;
    choose(6, 1);
    EXPECT_EQ(main.SwayState, 0);
}

TEST_F(ClosingListsOnTheBar, At13TheDatesAreRebuiltAndTheChoiceMoves)
{
    struct Case {
        int chosen;
        int hour; // at 12:59 the first date has only its last hour
        int after;
    };
    // Each case gives the chosen date, the chosen hour and the date index expected after the
    // rebuild: 3 moves to 2, 0 stays 0, and no choice stays -1.
    for (const Case& c : { Case { 3, 5, 2 }, Case { 0, 0, 0 }, Case { -1, -1, -1 } }) {
        SCOPED_TRACE(c.chosen);
        at(14, 12, 59);
        startUp();
        if (c.chosen >= 0)
            choose(c.chosen, c.hour);
        main.SwayState = 1;
        at(14, 13, 0);
        main.Timer3Timer(main.Timer3);
        EXPECT_EQ(main.ClosingDateCount, 7);
        EXPECT_EQ(main.ClosingDate->count(), 7);
        EXPECT_EQ(main.ClosingDate->currentIndex(), c.after);
        // The rebuild leaves SwayState alone, unlike a user's date choice.
        EXPECT_EQ(main.SwayState, 1);
        // The hour list is left as it was.
        EXPECT_EQ(main.ClosingTime->currentIndex(), c.hour);
        // After the first shot the timer rearms for a full minute.
        EXPECT_EQ(main.Timer3->interval(), 60000);
        EXPECT_TRUE(main.Timer3->isActive());
    }
}

TEST_F(ClosingListsOnTheBar, OnTheHourTheLastDateGainsAnHour)
{
    at(14, 13, 30);
    startUp();
    choose(6, 0);
    ASSERT_EQ(main.ClosingTime->count(), 1); // 13:30 + 12 h is 1:30

    at(14, 14, 0);
    // At 14:00 now + 12 h becomes 2:00, so the last date gains hour 1 and the chosen hour 0 is
    // kept.
    main.Timer3Timer(main.Timer3);
    EXPECT_EQ(main.ClosingTime->count(), 2);
    EXPECT_EQ(main.ClosingTime->currentIndex(), 0);
    EXPECT_EQ(hourText(1), "AM　１時～AM　２時");

    at(14, 14, 1); // not on the hour
    main.Timer3Timer(main.Timer3);
    EXPECT_EQ(main.ClosingTime->count(), 2);

    // At midnight now + 12 h is noon, so the last date offers 12 hours; the date list is not
    // rebuilt because only 13:00 does that.
    at(15, 0, 0); // midnight: now + 12 h is noon
    main.Timer3Timer(main.Timer3);
    EXPECT_EQ(main.ClosingTime->count(), 12);
    EXPECT_EQ(main.ClosingTime->currentIndex(), 0);
    EXPECT_EQ(main.ClosingDate->currentIndex(), 6);
}

TEST_F(ClosingListsOnTheBar, OnTheHourOtherDatesKeepTheirHours)
{
    at(14, 13, 30);
    startUp();
    choose(5, 9);
    at(14, 15, 0);
    // Only the last date is refilled on the hour; date 5 keeps its 24 hours and hour 9.
    main.Timer3Timer(main.Timer3);
    EXPECT_EQ(main.ClosingTime->count(), 24);
    EXPECT_EQ(main.ClosingTime->currentIndex(), 9);
}

TEST_F(ClosingListsOnTheBar, NextSlotReadsTheChoiceAndTheSway)
{
    at(14, 13, 30);
    startUp();
    choose(2, 5);
    // Starting at -9 shows that NextClosingSlot writes both outputs.
    int date = -9, hour = -9;
    main.TimeSway->SetItemIndex(0);
    // With sway index 0 the slots run chosen, one later, one earlier, then chosen again.
    const std::pair<int, int> expected[] = { { 2, 5 }, { 2, 6 }, { 2, 4 }, { 2, 5 } };
    for (const auto& [d, h] : expected) {
        main.NextClosingSlot(date, hour);
        EXPECT_EQ(date, d);
        EXPECT_EQ(hour, h);
    }
    // Sway index 1 keeps each listing on the chosen slot.
    main.TimeSway->SetItemIndex(1);
    main.NextClosingSlot(date, hour);
    main.NextClosingSlot(date, hour);
    EXPECT_EQ(date, 2);
    EXPECT_EQ(hour, 5);
}
