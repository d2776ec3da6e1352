#pragma once
// The framework's worker thread: runs queued jobs (`ThreadEvent`) off the main thread and hands
// each result (`NotiData`) back to the main thread, where the job's completion callback runs at the
// start of a frame.
//
// Handlers are registered per job key on the main thread and run on the worker; they must not
// touch engine objects or scripts. Jobs run one at a time, in the order they were added.
// Destroying the component drops the jobs not yet started, waits for the one running (the thread
// stops as soon as that handler returns), and no completion callback runs after that.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "registry/NotiData.h"
#include "registry/ThreadEvent.h"
#include "engine/core/Component.h"
#include "engine/core/MainThreadQueue.h"

namespace Vela {

class ThreadManager : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "ThreadManager";

    using Handler = std::function<NotiData(const ThreadEvent&)>;
    using DoneCallback = std::function<void(NotiData)>;

    ~ThreadManager() override;

    // Main thread. A later registration under the same key replaces the handler for jobs added
    // from then on.
    void RegisterHandler(std::string key, Handler handler);
    // Main thread. Queues the job; `onDone` gets the handler's result on the main thread. A key
    // without a handler is logged as an error and the job is dropped.
    void AddEvent(ThreadEvent ev, DoneCallback onDone);
    // Blocks until every job added so far has run and its result is posted to the main thread
    // (it is delivered in the next frame). For shutdown paths and tests.
    void WaitUntilIdle();

    void OnCreate() override;
    void OnDestroy() override;

private:
    struct Job {
        ThreadEvent ev;
        Handler handler;
        DoneCallback onDone;
    };

    void WorkerLoop();
    void Run(Job& job);
    void Stop();

    // Main thread only.
    std::map<std::string, Handler, std::less<>> m_handlers;
    bool m_stopped = false;

    // Set before the worker starts and read-only afterwards, so the worker may read them.
    std::shared_ptr<Engine::MainThreadQueue> m_mainQueue;
    Engine::Ref<ThreadManager> m_self;

    // Guards the hand-over between the main thread and the worker: `m_jobs`, `m_stopping`, `m_busy`.
    std::mutex m_mutex;
    std::condition_variable m_wake;  // the worker waits for a job or the stop
    std::condition_variable m_idle;  // WaitUntilIdle waits for an empty queue and an idle worker
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    bool m_busy = false;

    std::thread m_worker;
};

}  // namespace Vela
