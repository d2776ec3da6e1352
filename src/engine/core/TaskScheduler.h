#pragma once
// Runs the engine's stepwise tasks: keeps every suspended task with what it waits for and resumes
// those that are ready, in start order, once per phase.

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace Vela::Engine {

struct TaskState {
    std::uint64_t id = 0;
    Task::Handle handle;
    ObjectId host;
    std::uint64_t parent = 0;  // the task that awaits this one as its child, if any
    TaskWait wait;
    bool running = false;  // inside resume(): it must not be destroyed now
    bool stopped = false;  // ends at its next suspension without being resumed
};

class TaskScheduler {
public:
    TaskScheduler() = default;
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Starts `task` on `host` and runs it until its first wait.
    TaskHandle Start(ObjectId host, Task task, std::uint64_t parent = 0);
    void Stop(TaskHandle handle);
    void StopAllOf(ObjectId host);
    bool IsRunning(TaskHandle handle) const;
    size_t Count() const;

    // The task phase: resumes every task whose wait is met (except end-of-frame waits).
    void ResumeReady(std::uint64_t frame, double gameTime, double realTime);
    // The end-of-frame phase: resumes the end-of-frame waits asked before this frame ended.
    void ResumeEndOfFrame(std::uint64_t frame);
    // Ends every task (engine shutdown).
    void Clear();

private:
    TaskState* Find(std::uint64_t id) const;
    void Resume(TaskState& state);
    void Compact();

    std::vector<std::unique_ptr<TaskState>> m_tasks;
    std::uint64_t m_nextId = 1;
};

}  // namespace Vela::Engine
