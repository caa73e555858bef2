#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/TimeSource.h"

// A time source that never waits: each sleep is recorded and moves a clock
// of its own forward, each message pump is counted (and, unless turned off,
// still runs Qt's pending events, which costs no time).
class RecordingTime : public TimeSource {
public:
    void sleep(std::uint32_t milliseconds) override;
    void processMessages() override;
    std::int64_t nowMilliseconds() override { return now; }

    // Forgets what was recorded (the clock keeps its time).
    void clear();
    // The sum of all recorded sleeps.
    std::int64_t sleptMilliseconds() const;

    std::vector<std::uint32_t> sleeps;
    int pumps = 0;
    bool runEvents = true;
    std::int64_t now = 0;
};
