#pragma once

#include <cstdint>

#include "platform/win/TimeSource.h"

// The real time, with the time really slept added up (the sleeps as long
// as they took), and the time spent pumping messages outside those sleeps (where a browser's file
// dialog is shown and the key strokes' events are handled). A bench sets
// the counts back to 0 before each round it measures.
class CountingTime : public RealTimeSource {
public:
    void sleep(std::uint32_t milliseconds) override;
    void processMessages() override;

    double slept = 0; // ms
    std::int64_t pumping = 0; // ns
};
