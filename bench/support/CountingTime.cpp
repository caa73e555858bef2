#include "bench/support/CountingTime.h"

#include <QElapsedTimer>

// The time the sleep really took: what the system sleeps past the time
// asked for is no time of the program's.
void CountingTime::sleep(std::uint32_t milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    RealTimeSource::sleep(milliseconds);
    slept += static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void CountingTime::processMessages()
{
    QElapsedTimer clock;
    clock.start();
    RealTimeSource::processMessages();
    pumping += clock.nsecsElapsed();
}
