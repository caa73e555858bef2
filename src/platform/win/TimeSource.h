#pragma once

#include <cstdint>

// Where the program's waiting goes: Sleep, the message pump and the
// elapsed-time clock the waits read. The real source sleeps the thread and
// lets Qt handle its pending events; tests install one that only counts and
// moves a clock of its own, so no timeout costs real time.
class TimeSource {
public:
    virtual ~TimeSource() = default;

    virtual void sleep(std::uint32_t milliseconds) = 0;
    // Lets the application handle the events waiting for it and returns.
    virtual void processMessages() = 0;
    // Milliseconds on a monotonic clock (its origin means nothing).
    virtual std::int64_t nowMilliseconds() = 0;

    // The source in use: the installed one, else the real one.
    static TimeSource& current();
    // Installs a source (not owned; nullptr: back to the real one).
    static void setCurrent(TimeSource* source);
    // The source installed by setCurrent; nullptr when none is.
    static TimeSource* installed();
};

// Sleeps the calling thread and runs Qt's pending events.
class RealTimeSource : public TimeSource {
public:
    void sleep(std::uint32_t milliseconds) override;
    void processMessages() override;
    std::int64_t nowMilliseconds() override;
};
