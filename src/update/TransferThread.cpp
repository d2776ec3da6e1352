#include "update/TransferThread.h"

#include <exception>

#include "engine/core/Log.h"

namespace Vela::Core::Net {

TransferThread& TransferThread::Instance() {
    static TransferThread thread;
    return thread;
}

TransferThread::TransferThread() : m_thread([this] { Run(); }) {}

TransferThread::~TransferThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void TransferThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void TransferThread::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("download job failed: ") + e.what());
        } catch (...) {
            Engine::Log::Error("download job failed: unknown exception");
        }
    }
}

}  // namespace Vela::Core::Net
