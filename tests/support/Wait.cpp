/*
 * Polls a condition on the steady clock until it holds or the deadline passes, with a 5 ms sleep
 * and a Qt event pump between tries.
 */
#include "tests/support/Wait.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>

bool waitUntil(const std::function<bool()>& condition, int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The condition is tested before the deadline, so even an ms of 0 gets one look.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
