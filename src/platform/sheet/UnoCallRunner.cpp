/*
 * Runs work on a detached thread owned by a shared Worker: run hands the work over under the
 * worker's mutex and waits up to the limit. On time-out the worker is marked abandoned and
 * replaced, and its thread ends by itself once the work returns.
 */
#include "platform/sheet/UnoCallRunner.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {
// Shared by every runner, so stuckCalls counts abandoned calls in the whole process.
std::atomic<int> g_stuckCalls { 0 };
}

struct UnoCallRunner::Worker : std::enable_shared_from_this<Worker> {
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> work;
    std::exception_ptr error;
    bool pending = false;
    bool done = false;
    bool stop = false;
    bool abandoned = false;

    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return pending || stop; });
            if (!pending)
                return;
            // The work is moved out so the lock can be released while it runs.
            auto job = std::move(work);
            lock.unlock();
            std::exception_ptr caught;
            try {
                job();
            } catch (...) {
                caught = std::current_exception();
            }
            job = nullptr;
            lock.lock();
            pending = false;
            done = true;
            error = caught;
            // No one waits on an abandoned worker, so its thread leaves without notifying and the
            // count drops.
            if (abandoned) {
                --g_stuckCalls;
                return;
            }
            wake.notify_all();
        }
    }

    static std::shared_ptr<Worker> start()
    {
        auto worker = std::make_shared<Worker>();
        std::thread([worker] { worker->loop(); }).detach();
        return worker;
    }
};

UnoCallRunner::UnoCallRunner()
    : m_worker(Worker::start())
{
}

UnoCallRunner::~UnoCallRunner()
{
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    // A thread busy with work finishes it first, then sees stop and ends; the destructor does not
    // wait.
    m_worker->stop = true;
    m_worker->wake.notify_all();
}

bool UnoCallRunner::run(const std::function<void()>& work, std::chrono::milliseconds limit)
{
    auto worker = m_worker;
    std::unique_lock<std::mutex> lock(worker->mutex);
    worker->work = work;
    worker->error = nullptr;
    worker->done = false;
    worker->pending = true;
    worker->wake.notify_all();
    // The predicate is read under the mutex, so a job ending after a time-out always sees
    // abandoned set.
    if (!worker->wake.wait_for(lock, limit, [&] { return worker->done; })) {
        // The thread stays with the call; it ends when the call comes back.
        worker->abandoned = true;
        ++g_stuckCalls;
        lock.unlock();
        m_worker = Worker::start();
        return false;
    }
    if (worker->error)
        std::rethrow_exception(worker->error);
    return true;
}

int UnoCallRunner::stuckCalls() const
{
    return g_stuckCalls.load();
}
