#pragma once

#include <cstdint>
#include <functional>

#include "platform/win/TimeSource.h"

// The real time, except that the waits' 5 ms polls take none while
// `skipPolls` holds: a wait of 60 s for a page that never completes ends
// after the same count of polls, in a few seconds.
class PollSkippingTime : public RealTimeSource {
public:
    void sleep(std::uint32_t milliseconds) override;

    std::function<bool()> skipPolls;
};
