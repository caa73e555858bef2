#pragma once

#include <functional>

// The median wall time of `runs` runs of `work`, in milliseconds.
double medianMs(int runs, const std::function<void()>& work);
