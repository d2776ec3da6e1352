#pragma once
// The thread on which queued downloads run: one transfer after another, each followed by its
// finish or error step, which starts the next. One per process, started on first use; it never
// touches engine objects. At process exit it stops: jobs not started are dropped and the running
// transfer ends at its next check (within 100 ms).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Vela::Core::Net {

class TransferThread {
public:
    static TransferThread& Instance();
    ~TransferThread();

    // Any thread; jobs run in posting order.
    void Post(std::function<void()> job);
    // Set while the process ends; running transfers watch it.
    const std::atomic<bool>& Stopping() const { return m_stopping; }

private:
    TransferThread();
    void Run();

    // Guards `m_jobs`.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace Vela::Core::Net
