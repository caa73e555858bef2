#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Runs calls into the office on a thread of their own so that the caller
// gets control back after a time limit even when the office never answers
// (a stopped or hung office blocks a call forever). A call that passed its
// limit keeps its thread until the office answers or goes away; the next
// call gets a fresh thread.
class UnoCallRunner {
public:
    UnoCallRunner();
    ~UnoCallRunner();
    UnoCallRunner(const UnoCallRunner&) = delete;
    UnoCallRunner& operator=(const UnoCallRunner&) = delete;

    // Runs work and rethrows what it threw. False when it did not end
    // within limit (work goes on in the background).
    bool run(const std::function<void()>& work, std::chrono::milliseconds limit);

    // Calls still running past their limit.
    int stuckCalls() const;

private:
    struct Worker;
    std::shared_ptr<Worker> m_worker;
};
