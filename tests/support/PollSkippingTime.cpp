/*
 * Only a 5 ms sleep is skipped, and only while skipPolls returns true.
 */
#include "tests/support/PollSkippingTime.h"

void PollSkippingTime::sleep(std::uint32_t milliseconds)
{
    if (milliseconds == 5 && skipPolls && skipPolls())
        return;
    RealTimeSource::sleep(milliseconds);
}
