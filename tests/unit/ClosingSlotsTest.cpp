/*
 * Checks ClosingSlots against fixed moments given through its clock function: the closing date
 * list, the hours each date offers, the minute clock's interval and refresh decision, and the sway
 * order that spreads repeated listings over neighbouring hours. at() builds an instance whose
 * clock always returns one moment. The other helpers turn inclusive ranges and CP932 text lists
 * into vectors that compare directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/commands/ClosingSlots.h"
#include "platform/vcl/Cp932.h"

namespace {

ClosingSlots at(int year, int month, int day, int hour, int minute, int second = 0)
{
    QDateTime moment(QDate(year, month, day), QTime(hour, minute, second));
    // The lambda copies the moment, so the instance keeps working after at() returns.
    return ClosingSlots([moment] { return moment; });
}

// Inclusive at both ends: range(0, 1) is {0, 1} and range(0, 0) is {0}.
std::vector<int> range(int first, int last)
{
    std::vector<int> r;
    for (int i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

std::vector<std::string> utf8(const std::vector<AnsiString>& texts)
{
    std::vector<std::string> out;
    for (const AnsiString& t : texts)
        out.push_back(Cp932::toUtf8(t));
    return out;
}

} // namespace

TEST(ClosingSlots, DateListStartsTheDayAfterTomorrowWithSevenDatesFrom13)
{
    // Up to 12:59:59 the list has six dates starting the day after tomorrow; from 13:00 it has
    // seven, each written as day, weekday and month/day.
    EXPECT_EQ(utf8(at(2026, 12, 14, 12, 59, 59).ClosingDates()),
        (std::vector<std::string> { "16日(水):12/16", "17日(木):12/17", "18日(金):12/18", "19日(土):12/19",
            "20日(日):12/20", "21日(月):12/21" }));
    // Across the month and year end, from 13:00 on.
    EXPECT_EQ(utf8(at(2026, 12, 28, 13, 5).ClosingDates()),
        (std::vector<std::string> { "30日(水):12/30", "31日(木):12/31", "1日(金):01/01", "2日(土):01/02",
            "3日(日):01/03", "4日(月):01/04", "5日(火):01/05" }));
    EXPECT_EQ(at(2026, 12, 14, 0, 0).ClosingDates().size(), 6u);
    EXPECT_EQ(at(2026, 12, 14, 23, 59).ClosingDates().size(), 7u);
}

TEST(ClosingSlots, EdgeDayHoursFollowNowPlusTwelveHours)
{
    struct Case {
        int hour;
        int minute;
        int selectedDate;
        std::vector<int> hours;
    };
    // The first date's hours start at the hour of now + 12 h and the last date's stop before it:
    // at 14:10 that hour is 2, giving 2 to 23 and 0 to 1.
    const Case cases[] = {
        { 12, 30, 0, { 23 } }, // now + 12 h is 0:30: the first date keeps only the last hour
        { 12, 30, 6, range(0, 23) }, // and the last date offers all of them
        { 12, 30, -1, range(0, 23) }, // no date chosen counts as the last one
        { 14, 10, 0, range(2, 23) }, // h = 2: 22 entries
        { 14, 10, 5, range(0, 1) }, { 23, 59, 0, range(11, 23) }, // across midnight: h = 11
        { 23, 59, 6, range(0, 10) }, { 0, 0, 0, range(12, 23) }, { 0, 0, 6, range(0, 11) },
        { 13, 0, 6, range(0, 0) }, // h = 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " date " << c.selectedDate);
        EXPECT_EQ(at(2026, 12, 14, c.hour, c.minute).EdgeDayHours(c.selectedDate), c.hours);
    }
}

TEST(ClosingSlots, ClockFiresAtSecond20)
{
    // The interval in ms runs to the next second 20: 15 s from second 5, 59 s from second 21, and
    // a full minute rather than zero from second 20.
    const std::pair<int, int> cases[]
        = { { 20, 60000 }, { 5, 15000 }, { 59, 21000 }, { 0, 20000 }, { 19, 1000 }, { 21, 59000 } };
    for (const auto& [second, interval] : cases)
        EXPECT_EQ(at(2026, 12, 14, 10, 7, second).ClockInterval(), interval) << "second " << second;
}

TEST(ClosingSlots, ClockRebuildsDatesAt13AndRefillsLastDateOnTheHour)
{
    using R = ClosingSlots::Refresh;
    struct Case {
        int hour;
        int minute;
        int selectedDate;
        R refresh;
    };
    // Dates are rebuilt only at exactly 13:00, whatever is chosen; on other whole hours the last
    // date's hours are refilled only when date 6 is chosen, and 1:00 and 12:00 give None.
    const Case cases[] = {
        { 13, 0, 3, R::Dates },
        { 13, 0, -1, R::Dates },
        { 13, 1, 3, R::None },
        { 12, 59, 6, R::None },
        { 14, 0, 6, R::LastDateHours },
        { 23, 0, 6, R::LastDateHours },
        { 0, 0, 6, R::LastDateHours },
        { 14, 0, 5, R::None },
        { 14, 1, 6, R::None },
        { 1, 0, 6, R::None },
        { 12, 0, 6, R::None },
        { 13, 0, 6, R::Dates },
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(2026, 12, 14, c.hour, c.minute, 20).ClockRefresh(c.selectedDate), c.refresh)
            << c.hour << ":" << c.minute << " date " << c.selectedDate;

    // DateAfterRebuild moves a chosen date one place down, but 0 stays 0 and -1, meaning nothing
    // chosen, stays -1.
    EXPECT_EQ(ClosingSlots::DateAfterRebuild(3), 2);
    EXPECT_EQ(ClosingSlots::DateAfterRebuild(0), 0);
    EXPECT_EQ(ClosingSlots::DateAfterRebuild(-1), -1);
}

// Listings in a row from one chosen slot: (date, hour) of each.
TEST(ClosingSlots, TimeSwayCyclesChosenLaterEarlier)
{
    struct Case {
        const char* what;
        int sway;
        int d, t, hourCount, dateCount;
        std::vector<std::pair<int, int>> expected;
    };
    // Where a neighbour is missing the other side is used instead: hour 0 of date 0 gives hour 1
    // twice, and the last hour of the last date alternates with the hour before; hour 0 of a later
    // date steps back to hour 23 of the previous date, and hour 23 steps on to the next date.
    const Case cases[] = {
        { "middle hour", 0, 2, 5, 24, 7, { { 2, 5 }, { 2, 6 }, { 2, 4 }, { 2, 5 } } },
        { "first hour of the first date", 0, 0, 0, 24, 7, { { 0, 0 }, { 0, 1 }, { 0, 1 }, { 0, 0 } } },
        { "first hour of a later date", 0, 3, 0, 24, 7, { { 3, 0 }, { 3, 1 }, { 2, 23 } } },
        { "last hour of a middle date", 0, 2, 23, 24, 7, { { 2, 23 }, { 3, 0 }, { 2, 22 }, { 2, 23 } } },
        { "last hour of the last date", 0, 5, 9, 10, 6, { { 5, 9 }, { 5, 8 }, { 5, 9 }, { 5, 8 } } },
        { "sway off", 1, 4, 7, 24, 7, { { 4, 7 }, { 4, 7 }, { 4, 7 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // swayState carries the cycle position between calls; a fresh 0 for each case starts at
        // the chosen slot.
        int swayState = 0;
        std::vector<std::pair<int, int>> got;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            ClosingSlots::Slot s
                = ClosingSlots::NextSlot(c.sway, swayState, c.d, c.t, c.hourCount, c.dateCount);
            got.emplace_back(s.date, s.hour);
        }
        EXPECT_EQ(got, c.expected);
        // With sway off the state is left at 0.
        if (c.sway == 1) {
            EXPECT_EQ(swayState, 0);
        }
    }
}
