#pragma once

#include <functional>

// For the levels with outside processes only (the unit level runs on
// recorded time): polls `condition` every 5 ms of real time, letting the
// application process its events between polls, until it holds (true) or
// `ms` have passed (false).
bool waitUntil(const std::function<bool()>& condition, int ms = 15000);
