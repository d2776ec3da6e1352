/*
 * Runs queued jobs on a fixed set of threads: Submit appends under the mutex and wakes one thread,
 * Run takes from the front, and the running count lets WaitIdle tell an empty queue from finished
 * work.
 */
#include "engine/core/WorkerPool.h"

#include <exception>

#include "engine/core/Log.h"

namespace Vela::Engine {

WorkerPool::WorkerPool(unsigned threads) {
    if (threads == 0) threads = 1;
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    // Declared outside the lock's scope, so the dropped jobs and their captures are destroyed only
    // after the mutex is released and the threads are joined.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        // Jobs submitted during shutdown are discarded silently.
        if (m_stopping) return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stopping || (m_jobs.empty() && m_running == 0); });
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Counted under the same lock as the pop, so WaitIdle cannot see an empty queue while
            // this job is still uncounted.
            ++m_running;
        }
        // A job reports its own failures; one that escapes must not end the thread.
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("background job failed: ") + e.what());
        } catch (...) {
            Log::Error("background job failed: unknown exception");
        }
        job = nullptr;  // its captures go before the pool counts it done
        {
            std::lock_guard lock(m_mutex);
            --m_running;
        }
        m_idle.notify_all();
    }
}

}  // namespace Vela::Engine
