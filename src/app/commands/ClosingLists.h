#pragma once

#include <vector>

#include "app/commands/BarSteps.h"
#include "platform/vcl/AnsiString.h"

class ClosingSlots;
class QTimer;

// The closing date and hour lists of the bar: filled from the clock
// (ClosingSlots), kept up to date by the minute clock Timer3, the hour list
// following the chosen date, and the time sway that moves each listing's
// slot on.
class ClosingLists {
public:
    class Bar : public BarSteps {
    public:
        // The date list with these entries and none chosen.
        virtual void SetDateItems(const std::vector<AnsiString>& dates) = 0;
        // The hour list with the captions of these hours and none chosen.
        virtual void SetHourItems(const std::vector<int>& hours) = 0;
        // The chosen entries (-1: none) and the hour list's length.
        virtual int DateIndex() = 0;
        virtual void SetDateIndex(int index) = 0;
        virtual int HourIndex() = 0;
        virtual void SetHourIndex(int index) = 0;
        virtual int HourCount() = 0;
        // TimeSway's choice: 0 "する", 1 "しない".
        virtual int SwayIndex() = 0;
    };

    struct Members {
        ClosingSlots& Slots;
        int& ClosingDateCount;
        int& SwayState;
        QTimer& Timer3; // the minute clock
    };

    ClosingLists(Members members, Bar& bar);

    void FillClosingDates();
    void FillAllClosingHours();
    void FillEdgeDayHours();
    void ArmClockTimer();
    void Timer3Timer();
    void ClosingDateChange();
    void ClosingTimeChange();
    void NextClosingSlot(int& date, int& hour);

private:
    Members m;
    Bar& m_bar;
};
