/*
 * Jobs sit in one mutex-guarded deque. The public drains feed the private one, which takes jobs
 * from the front singly and runs each with the lock released, so a job may itself post.
 */
#include "engine/core/MainThreadQueue.h"

#include "engine/core/Clock.h"
#include "engine/core/FailureLog.h"

namespace Vela::Engine {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back({std::move(work), {}, false});
}

void MainThreadQueue::Post(ObjectId owner, std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back({std::move(work), owner, true});
}

size_t MainThreadQueue::Drain() { return Drain(nullptr, 0.0); }

size_t MainThreadQueue::Drain(const Clock& clock, double budgetSeconds) {
    return Drain(&clock, budgetSeconds);
}

size_t MainThreadQueue::Drain(const Clock* clock, double budgetSeconds) {
    const bool budgeted = clock && budgetSeconds > 0;
    const double start = budgeted ? clock->Now() : 0.0;
    // Counted once, before the loop: with 3 jobs waiting, a job that posts a fourth still ends
    // this drain at 3, so jobs that repost themselves cannot keep it going forever.
    size_t available;
    {
        std::lock_guard lock(m_mutex);
        available = m_jobs.size();
    }
    size_t done = 0;
    while (done < available) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Counted before the owner is looked up, so a dropped job is part of the returned number.
        ++done;
        // A job for an object that is gone is dropped; its captures are released here, on the
        // main thread.
        if (!job.owned || ObjectTable::Instance().Resolve(job.owner)) Run(job);
        if (budgeted && clock->Now() - start >= budgetSeconds) break;
    }
    return done;
}

void MainThreadQueue::Run(Job& job) {
    try {
        job.work();
    } catch (...) {
        LogFailure("main-thread job failed", job.owner);
    }
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

}  // namespace Vela::Engine
