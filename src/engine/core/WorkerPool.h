#pragma once
// A few threads that run the engine's background work: reading and parsing asset files for
// asynchronous loads. Jobs never touch engine objects; they hand results to the main thread
// through the service that queued them.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Vela::Engine {

class WorkerPool {
public:
    // `threads` of at least one.
    explicit WorkerPool(unsigned threads);
    // Drops the jobs not yet started and waits for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Any thread. Jobs start in the order they were submitted.
    void Submit(std::function<void()> job);
    unsigned ThreadCount() const { return static_cast<unsigned>(m_threads.size()); }
    // Blocks until every job submitted so far has run (tests and shutdown paths: a frame after it
    // sees every background result).
    void WaitIdle();

private:
    void Run();

    // Guards `m_jobs`, `m_running` and `m_stopping`.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    unsigned m_running = 0;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace Vela::Engine
