#pragma once
// Work that other threads hand to the main thread. `Post` may be called from any thread; the
// engine runs what was posted at the start of each frame, in posting order.
//
// Work posted with an owner (the id of the component or scene object it is for) is dropped at
// that point when the owner is gone, so a worker's result never reaches an object that no longer
// exists; the id is only looked up on the main thread. A job that throws is logged with its owner
// ("main-thread job failed: <what> (<Type> on <path>)") and the others still run.
//
// Each frame's drain may have a time budget: it stops once the jobs run in that frame have used it
// up and leaves the rest, in order, for the next frame. At least one job runs per frame, so a
// flood of work still drains.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/core/Object.h"

namespace Vela::Engine {

class Clock;

class MainThreadQueue {
public:
    void Post(std::function<void()> work);
    void Post(ObjectId owner, std::function<void()> work);

    // Main thread. Runs work posted before the call, in order; work posted meanwhile waits for
    // the next drain. With a budget > 0 (seconds of `clock`), stops after the job that used it
    // up. Returns the number of jobs run or dropped.
    size_t Drain();
    size_t Drain(const Clock& clock, double budgetSeconds);
    size_t Pending() const;

private:
    struct Job {
        std::function<void()> work;
        ObjectId owner;
        bool owned = false;
    };

    size_t Drain(const Clock* clock, double budgetSeconds);
    static void Run(Job& job);

    // Guards `m_jobs` only: threads append, the main thread takes from the front. The work runs
    // outside it.
    mutable std::mutex m_mutex;
    std::deque<Job> m_jobs;
};

}  // namespace Vela::Engine
