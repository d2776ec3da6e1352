#pragma once
// The thread on which queued downloads run: one transfer after another, each followed by its
// finish or error step, which starts the next; and the digest thread, which hashes the blocks of
// large bodies while their transfer goes on (BodyDigest.h). One of each per process, started on
// first use; they never touch engine objects. At process exit they stop: jobs not started are
// dropped and the running transfer ends at its next check (within 100 ms).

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
    // Any thread; digest jobs run one after another in posting order.
    void PostDigest(std::function<void()> job) { m_digest.Submit(std::move(job)); }
    // Set while the process ends; running transfers watch it.
    const std::atomic<bool>& Stopping() const { return m_stopping; }

private:
    TransferThread() = default;

    std::atomic<bool> m_stopping{false};
    // Declared before the transfers' thread, so it is stopped after it: a transfer that ends
    // waits on its digest jobs.
    Engine::WorkerPool m_digest{1};
    // One worker, so jobs run one after another in posting order.
    Engine::WorkerPool m_thread{1};
};

}  // namespace Vela::Core::Net
