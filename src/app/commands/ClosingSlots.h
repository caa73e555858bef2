#pragma once

#include <functional>
#include <vector>

#include <QDateTime>

#include "platform/vcl/AnsiString.h"

// The closing dates and hours the bar offers, how they follow the clock and
// how the time sway turns the chosen slot into the slot of each listing.
// The clock is injected, so the lists can be worked out for any moment.
class ClosingSlots {
public:
    using Clock = std::function<QDateTime()>;

    // What the minute clock does at the moment it fires.
    enum class Refresh {
        None,
        Dates, // 13:00: the date list is rebuilt
        LastDateHours, // on the hour, 14:00 to 0:00, with the seventh date chosen
    };

    struct Slot {
        int date;
        int hour;
    };

    // Without a clock the local time of day is used.
    explicit ClosingSlots(Clock clock = Clock());

    void SetClock(Clock clock);
    QDateTime Now() const;

    // The date entries, 6 before 13:00 and 7 from then on, starting the day
    // after tomorrow; CP932 texts "%d日(%s):%02d/%02d".
    std::vector<AnsiString> ClosingDates() const;
    static AnsiString DateEntry(const QDate& date);

    // Caption indexes (0 ... 23) of the hour list for the first date
    // (selectedDate 0) or for the last one (any other index, also none).
    std::vector<int> EdgeDayHours(int selectedDate) const;

    // Milliseconds until the next second 20 of a minute (60 s at second 20).
    int ClockInterval() const;

    // What the clock does now, given the chosen date index.
    Refresh ClockRefresh(int selectedDate) const;

    // The index that keeps the choice after the 13:00 rebuild.
    static int DateAfterRebuild(int selectedDate);

    // The slot of the next listing from the chosen date d and hour t, with
    // `hourCount` entries in the hour list and `dateCount` dates; sway 0
    // ("する") steps swayState 0 -> 1 -> -1 -> 0, sway 1 ("しない") keeps it.
    static Slot NextSlot(int sway, int& swayState, int d, int t, int hourCount, int dateCount);

private:
    Clock m_clock;
};
