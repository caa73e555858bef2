/*
 * Times each key and window call through two wrappers that put themselves in front of the
 * installed seams, and adds the browser connection's own call counts, so a stretch's time can be
 * split into parts. Construction installs both wrappers and destruction puts the earlier ones
 * back. start and follow take a snapshot of the running totals, and sinceStart subtracts that
 * snapshot from fresh totals. row then turns one split into shares of a given total.
 */
#include "bench/support/TimeSplit.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Adds the time of work to total (ns).
template <typename Work> auto timed(std::int64_t& total, Work work)
{
    // The destructor adds the elapsed time once work has returned or thrown, so one form times
    // both void work and work that returns a value.
    struct Add {
        std::int64_t& total;
        Clock::time_point start = Clock::now();
        ~Add()
        {
            total += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        }
    } add { total };
    return work();
}

} // namespace

// The key seam in use, each call timed.
class TimeSplit::Keys : public KeySink {
public:
    // Each call goes on to the sink that was current at construction; destruction reinstalls the
    // sink that was installed at that time.
    Keys()
        : m_inner(KeySink::current())
        , m_previous(KeySink::installed())
    {
        KeySink::setCurrent(this);
    }
    ~Keys() override { KeySink::setCurrent(m_previous); }

    void keyDown(BYTE vk) override
    {
        timed(ns, [&] { m_inner.keyDown(vk); });
    }
    void keyUp(BYTE vk) override
    {
        timed(ns, [&] { m_inner.keyUp(vk); });
    }
    SHORT keyScan(char c) override
    {
        return timed(ns, [&] { return m_inner.keyScan(c); });
    }
    bool capsLock() override
    {
        return timed(ns, [&] { return m_inner.capsLock(); });
    }
    void pump() override
    {
        timed(ns, [&] { m_inner.pump(); });
    }

    std::int64_t ns = 0;

private:
    KeySink& m_inner;
    KeySink* m_previous;
};

// The window seam in use, each call timed.
class TimeSplit::Windows : public WindowSystem {
public:
    Windows()
        : m_inner(WindowSystem::current())
        , m_previous(WindowSystem::installed())
    {
        WindowSystem::setCurrent(this);
    }
    ~Windows() override { WindowSystem::setCurrent(m_previous); }

    HWND findByTitle(const QString& title) override
    {
        return timed(ns, [&] { return m_inner.findByTitle(title); });
    }
    bool isWindow(HWND window) override
    {
        return timed(ns, [&] { return m_inner.isWindow(window); });
    }
    QString title(HWND window) override
    {
        return timed(ns, [&] { return m_inner.title(window); });
    }
    bool bringToFront(HWND window) override
    {
        return timed(ns, [&] { return m_inner.bringToFront(window); });
    }
    HWND activeWindow() override
    {
        return timed(ns, [&] { return m_inner.activeWindow(); });
    }
    bool normalRect(HWND window, RECT& rect) override
    {
        return timed(ns, [&] { return m_inner.normalRect(window, rect); });
    }
    bool setNormalRect(HWND window, const RECT& rect) override
    {
        return timed(ns, [&] { return m_inner.setNormalRect(window, rect); });
    }
    bool removeCloseFunction(HWND window) override
    {
        return timed(ns, [&] { return m_inner.removeCloseFunction(window); });
    }
    RECT workArea() override
    {
        return timed(ns, [&] { return m_inner.workArea(); });
    }

    std::int64_t ns = 0;

private:
    WindowSystem& m_inner;
    WindowSystem* m_previous;
};

// Keys is installed before Windows, and members are destroyed in reverse order, so Windows steps
// aside first.
TimeSplit::TimeSplit()
    : m_keys(std::make_unique<Keys>())
    , m_windows(std::make_unique<Windows>())
{
}

TimeSplit::~TimeSplit() = default;

// Following a connection resets the start, so the stretch counts from that connection's present
// totals.
void TimeSplit::follow(std::shared_ptr<CdpConnection> connection)
{
    m_connection = std::move(connection);
    m_start = now();
}

void TimeSplit::start()
{
    m_start = now();
}

// These are running totals in ms: browser is the connection's answering time and client is its
// busy time less that; with no connection both stay 0.
TimeSplit::Times TimeSplit::now() const
{
    Times times;
    if (m_connection) {
        const CdpConnection::Spent spent = m_connection->spent();
        times.browser = spent.answeringNs / 1e6;
        times.client = (spent.busyNs - spent.answeringNs) / 1e6;
    }
    times.keys = m_keys->ns / 1e6;
    times.windows = m_windows->ns / 1e6;
    return times;
}

TimeSplit::Times TimeSplit::sinceStart() const
{
    const Times end = now();
    return { end.browser - m_start.browser, end.client - m_start.client, end.keys - m_start.keys,
        end.windows - m_start.windows };
}

const char* TimeSplit::heads()
{
    return "above ms  browser %  client %  keys %  windows %  rest %";
}

// rest is what the four parts leave of aboveMs. Each share is a percent of aboveMs, e.g. 120 ms of
// browser time out of 200 gives 60.0, and every share is 0 when aboveMs is not positive.
std::string TimeSplit::row(double aboveMs, const Times& times)
{
    const double rest = aboveMs - times.browser - times.client - times.keys - times.windows;
    auto share = [&](double ms) { return aboveMs > 0 ? 100.0 * ms / aboveMs : 0.0; };
    char line[160];
    std::snprintf(line, sizeof line, "%8.1f  %9.1f  %8.1f  %6.1f  %9.1f  %6.1f", aboveMs,
        share(times.browser), share(times.client), share(times.keys), share(times.windows), share(rest));
    return line;
}
