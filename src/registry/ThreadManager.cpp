/*
 * Carries jobs from the main thread to one worker and their outcomes back. `AddEvent` pairs an
 * event with its handler and queues it under `m_mutex`; `WorkerLoop` takes it out and calls `Run`,
 * which posts the outcome to the main thread's queue. `Stop` ends the loop and joins the thread.
 * `m_stopped` tells the main thread about the stop, and `m_stopping` tells the worker under the
 * lock.
 */
#include "registry/ThreadManager.h"

#include <exception>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace Vela {

// Destroying a `std::thread` that is still joinable terminates the process, so the destructor
// stops the worker even if `OnDestroy` never ran.
ThreadManager::~ThreadManager() {
    Stop();
}

void ThreadManager::OnCreate() {
    m_mainQueue = Owner().GetEngine().MainQueueHandle();
    m_self = Engine::Ref<ThreadManager>(this);
    m_worker = std::thread([this] { WorkerLoop(); });
}

void ThreadManager::OnDestroy() {
    Stop();
}

void ThreadManager::RegisterHandler(std::string key, Handler handler) {
    m_handlers.insert_or_assign(std::move(key), std::move(handler));
}

void ThreadManager::AddEvent(ThreadEvent ev, DoneCallback onDone) {
    if (m_stopped || !m_worker.joinable()) {
        Engine::Log::Error("ThreadManager: not running, event dropped: " + ev.Key);
        return;
    }
    auto handler = m_handlers.find(ev.Key);
    if (handler == m_handlers.end()) {
        Engine::Log::Error("ThreadManager: no handler for event " + ev.Key);
        return;
    }
    // The handler is copied into the job, so the worker never reads the main thread's table.
    Job job{std::move(ev), handler->second, std::move(onDone)};
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ThreadManager::WaitUntilIdle() {
    std::unique_lock lock(m_mutex);
    // A job leaves the queue before it runs, so an empty queue alone does not mean idle; `m_busy`
    // covers that gap. A stop also ends the wait, because dropped jobs will never run.
    m_idle.wait(lock, [this] { return m_stopping || (m_jobs.empty() && !m_busy); });
}

void ThreadManager::WorkerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Tested before the queue is touched, so a stop wins over waiting jobs.
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
        }
        // Runs without the lock, so the main thread can go on queuing during a long handler.
        Run(job);
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

void ThreadManager::Run(Job& job) {
    // Everything the main thread needs travels in the posted closure, which also owns the
    // callback, so the callback's captures are released on the main thread.
    NotiData result;
    std::string failure;
    // An exception leaving the thread's function would terminate the process, so it is turned into
    // text and logged on the main thread.
    try {
        result = job.handler(job.ev);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    // Posted for this component: the queue drops the result once the component is gone.
    m_mainQueue->Post(m_self.Id(), [self = m_self, key = std::move(job.ev.Key), onDone = std::move(job.onDone),
                       result = std::move(result), failure = std::move(failure)]() mutable {
        ThreadManager* manager = self.Get();
        // A result posted before the stop may still be delivered after it; this check keeps its
        // callback from running.
        if (!manager || manager->m_stopped) return;
        if (!failure.empty()) {
            Engine::Log::Error("ThreadManager: event " + key + " failed: " + failure);
            return;
        }
        if (onDone) onDone(std::move(result));
    });
}

void ThreadManager::Stop() {
    m_stopped = true;
    // Makes a second call harmless, as when the destructor follows `OnDestroy`.
    if (!m_worker.joinable()) return;
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Swapped out so that the dropped jobs, with whatever their callbacks captured, are
        // destroyed on the calling thread after the lock is released.
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    m_idle.notify_all();
    m_worker.join();
}

}  // namespace Vela
