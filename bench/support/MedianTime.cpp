/*
 * Runs the work `runs` times, timing each run on the steady clock, and returns the middle of the
 * sorted times.
 */
#include "bench/support/MedianTime.h"

#include <algorithm>
#include <chrono>
#include <vector>

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper middle time: 4 runs give index 2.
    return times[times.size() / 2];
}
