#include "bench/support/CountingTime.h"

#include <QElapsedTimer>

void CountingTime::sleep(std::uint32_t milliseconds)
{
    slept += milliseconds;
    RealTimeSource::sleep(milliseconds);
}

void CountingTime::processMessages()
{
    QElapsedTimer clock;
    clock.start();
    RealTimeSource::processMessages();
    pumping += clock.nsecsElapsed();
}
