/*
 * Picks the time source by a plain global pointer: an installed source wins, else a RealTimeSource
 * built once on first use; the pointer is not owned and not synchronised.
 */
#include "platform/win/TimeSource.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>

namespace {

TimeSource* g_installed = nullptr;

} // namespace

TimeSource& TimeSource::current()
{
    if (g_installed)
        return *g_installed;
    // A function-local static, so the real source exists only if some call finds nothing
    // installed.
    static RealTimeSource real;
    return real;
}

void TimeSource::setCurrent(TimeSource* source)
{
    g_installed = source;
}

TimeSource* TimeSource::installed()
{
    return g_installed;
}

void RealTimeSource::sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void RealTimeSource::processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::int64_t RealTimeSource::nowMilliseconds()
{
    using namespace std::chrono;
    // steady_clock never goes backwards, so differences of two readings are safe elapsed times.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
