/*
 * Computes the closing dates and hours, the minute clock's refresh decisions and the sway's
 * stepping. Every result rests on Now(), so an injected clock can reproduce any moment.
 */
#include "app/commands/ClosingSlots.h"

#include <cstdio>

#include "platform/vcl/Cp932.h"

ClosingSlots::ClosingSlots(Clock clock)
    : m_clock(std::move(clock))
{
}

void ClosingSlots::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime ClosingSlots::Now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

AnsiString ClosingSlots::DateEntry(const QDate& date)
{
    // Sunday first; QDate counts Monday 1 ... Sunday 7.
    static const char* const weekdays[] = { "日", "月", "火", "水", "木", "金", "土" };
    const AnsiString format = Cp932::fromUtf8("%d日(%s):%02d/%02d");
    const AnsiString weekday = Cp932::fromUtf8(weekdays[date.dayOfWeek() % 7]);
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), date.day(), weekday.c_str(), date.month(), date.day());
    return text;
}

std::vector<AnsiString> ClosingSlots::ClosingDates() const
{
    // Example: at 14:00 on the 1st, the list runs from the 3rd to the 9th, which is seven entries.
    QDateTime x = Now().addDays(2);
    int count = x.time().hour() >= 13 ? 7 : 6;
    std::vector<AnsiString> dates;
    for (int i = 0; i < count; ++i, x = x.addDays(1))
        dates.push_back(DateEntry(x.date()));
    return dates;
}

std::vector<int> ClosingSlots::EdgeDayHours(int selectedDate) const
{
    // h is the hour twelve hours from now. Example: at 15:40, h is 3, so the first date offers 3
    // to 23 and the last offers 0 to 2; at 12:xx, h is 0, so the first date offers only 23.
    int h = Now().addSecs(12 * 3600).time().hour();
    int first = 0;
    int last = 23;
    if (selectedDate == 0)
        first = h == 0 ? 23 : h;
    else if (h != 0)
        last = h - 1;
    std::vector<int> hours;
    for (int i = first; i <= last; ++i)
        hours.push_back(i);
    return hours;
}

int ClosingSlots::ClockInterval() const
{
    int s = Now().time().second();
    // Examples: second 5 waits 15000 ms, second 20 waits 60000 ms, and second 45 waits 35000 ms.
    return (s < 20 ? 20 - s : 80 - s) * 1000;
}

ClosingSlots::Refresh ClosingSlots::ClockRefresh(int selectedDate) const
{
    QTime now = Now().time();
    if (now.minute() != 0)
        return Refresh::None;
    if (now.hour() == 13)
        return Refresh::Dates;
    bool lastDateGrows = now.hour() >= 14 || now.hour() == 0;
    return lastDateGrows && selectedDate == 6 ? Refresh::LastDateHours : Refresh::None;
}

int ClosingSlots::DateAfterRebuild(int selectedDate)
{
    // Example: index 3 becomes 2, while index 0 and -1 stay.
    return selectedDate <= 0 ? selectedDate : selectedDate - 1;
}

ClosingSlots::Slot ClosingSlots::NextSlot(
    int sway, int& swayState, int d, int t, int hourCount, int dateCount)
{
    // Example with sway on, chosen slot (2,5) and 24 hours: successive calls give (2,5), (2,6),
    // (2,4), then (2,5) again.
    if (sway == 1)
        return { d, t };
    if (swayState == 0) {
        swayState = 1;
        return { d, t };
    }
    if (swayState == 1) {
        if (t < hourCount - 1) {
            swayState = -1;
            return { d, t + 1 };
        }
        if (d != dateCount - 1) {
            swayState = -1;
            return { d + 1, 0 };
        }
        // The last hour of the last date has no later one: one hour earlier.
    }
    // Reached from state -1, or from state 1 at the last slot. The earlier hour wraps to hour 23
    // of the previous date, and (0,0) gives (0,1).
    swayState = 0;
    if (t > 0)
        return { d, t - 1 };
    if (d > 0)
        return { d - 1, 23 };
    return { 0, 1 };
}
