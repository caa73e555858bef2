#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/browser/CdpConnection.h"
#include "platform/win/KeySink.h"
#include "platform/win/WindowSystem.h"

// Where a bench's time above the prescribed sleeps goes: the browser
// answering the program's calls, our own client around them (the page
// layer and the DevTools connection), the key strokes, the window calls,
// and the rest. For its lifetime it times every key and window call (it
// stands in front of the seams in use) and reads the connection's own
// counts of the calls.
class TimeSplit {
public:
    // The times of one stretch (ms).
    struct Times {
        double browser = 0;
        double client = 0;
        double keys = 0;
        double windows = 0;
    };

    TimeSplit();
    ~TimeSplit();
    TimeSplit(const TimeSplit&) = delete;
    TimeSplit& operator=(const TimeSplit&) = delete;

    // The browser connection whose calls are counted (the driver's).
    void follow(std::shared_ptr<CdpConnection> connection);
    // Starts a stretch: the times from here.
    void start();
    Times sinceStart() const;

    // The column heads and one row of the split of `aboveMs`, the time
    // above the sleeps, each part as its share of it (the rest is what
    // none of the parts took).
    static const char* heads();
    static std::string row(double aboveMs, const Times& times);

private:
    class Keys;
    class Windows;
    Times now() const;

    std::unique_ptr<Keys> m_keys;
    std::unique_ptr<Windows> m_windows;
    std::shared_ptr<CdpConnection> m_connection;
    Times m_start;
};
