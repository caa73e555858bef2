/*
 * Replaces waiting with records: each sleep is logged and advances now, and clear empties the
 * records without turning the clock back.
 */
#include "tests/support/RecordingTime.h"

#include <numeric>

#include <QCoreApplication>

void RecordingTime::sleep(std::uint32_t milliseconds)
{
    sleeps.push_back(milliseconds);
    now += milliseconds;
}

void RecordingTime::processMessages()
{
    ++pumps;
    if (runEvents)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RecordingTime::clear()
{
    sleeps.clear();
    pumps = 0;
}

std::int64_t RecordingTime::sleptMilliseconds() const
{
    // Summed in 64 bits.
    return std::accumulate(sleeps.begin(), sleeps.end(), std::int64_t { 0 });
}
