/*
 * Keeps the bar's closing date and hour lists in step with ClosingSlots. The hour list follows the
 * chosen date, and Timer3 rebuilds a list on the hour. ClosingDateCount mirrors the date list's
 * length for the edge tests, and any new choice resets SwayState.
 */
#include "app/commands/ClosingLists.h"

#include <QTimer>

#include "app/commands/ClosingSlots.h"

ClosingLists::ClosingLists(Members members, Bar& bar)
    : m(members)
    , m_bar(bar)
{
}

void ClosingLists::FillClosingDates()
{
    const std::vector<AnsiString> dates = m.Slots.ClosingDates();
    m.ClosingDateCount = static_cast<int>(dates.size());
    m_bar.SetDateItems(dates);
}

void ClosingLists::FillAllClosingHours()
{
    std::vector<int> hours(24);
    for (int hour = 0; hour < 24; ++hour)
        hours[hour] = hour;
    m_bar.SetHourItems(hours);
}

void ClosingLists::FillEdgeDayHours()
{
    m_bar.SetHourItems(m.Slots.EdgeDayHours(m_bar.DateIndex()));
}

void ClosingLists::ArmClockTimer()
{
    m.Timer3.setSingleShot(true);
    m.Timer3.setInterval(m.Slots.ClockInterval());
    m.Timer3.start();
}

void ClosingLists::Timer3Timer()
{
    m.Timer3.stop();
    // Both choices are read before refilling, because a filled list has nothing chosen.
    const int date = m_bar.DateIndex();
    const int hour = m_bar.HourIndex();
    switch (m.Slots.ClockRefresh(date)) {
    case ClosingSlots::Refresh::Dates:
        FillClosingDates();
        m_bar.SetDateIndex(ClosingSlots::DateAfterRebuild(date));
        break;
    case ClosingSlots::Refresh::LastDateHours:
        FillEdgeDayHours();
        m_bar.SetHourIndex(hour);
        break;
    case ClosingSlots::Refresh::None:
        break;
    }
    // Timer3 is single shot, so each tick arms the next one.
    ArmClockTimer();
}

void ClosingLists::ClosingDateChange()
{
    const int date = m_bar.DateIndex();
    // Example with 7 dates: index 0 and index 6 get edge-day hours, and indexes 1 to 5 get all 24
    // hours.
    if (date == m.ClosingDateCount - 1)
        FillEdgeDayHours();
    else if (date != 0)
        FillAllClosingHours();
    else
        FillEdgeDayHours();
    // A new choice restarts the sway from the newly chosen slot.
    m.SwayState = 0;
}

void ClosingLists::ClosingTimeChange()
{
    m.SwayState = 0;
}

void ClosingLists::NextClosingSlot(int& date, int& hour)
{
    const ClosingSlots::Slot slot = ClosingSlots::NextSlot(m_bar.SwayIndex(), m.SwayState, m_bar.DateIndex(),
        m_bar.HourIndex(), m_bar.HourCount(), m.ClosingDateCount);
    date = slot.date;
    hour = slot.hour;
}
