#pragma once
// The thread on which queued downloads run: one transfer after another, each followed by its
// finish or error step, which starts the next. One per process, started on first use; it never
// touches engine objects. At process exit it stops: jobs not started are dropped and the running
// transfer ends at its next check (within 100 ms).

#include <atomic>
#include <functional>

#include "engine/core/WorkerPool.h"

namespace Vela::Core::Net {

class TransferThread {
public:
    static TransferThread& Instance();
    ~TransferThread();

    // Any thread; jobs run in posting order.
    void Post(std::function<void()> job) { m_thread.Submit(std::move(job)); }
    // Set while the process ends; running transfers watch it.
    const std::atomic<bool>& Stopping() const { return m_stopping; }

private:
    TransferThread() = default;

    std::atomic<bool> m_stopping{false};
    // One worker, so jobs run one after another in posting order.
    Engine::WorkerPool m_thread{1};
};

}  // namespace Vela::Core::Net
