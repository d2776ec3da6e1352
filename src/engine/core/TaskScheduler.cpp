#include "engine/core/TaskScheduler.h"

#include <algorithm>
#include <exception>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Vela::Engine {

void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("task failed: ") + e.what());
    } catch (...) {
        Log::Error("task failed: unknown exception");
    }
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (m_handle) m_handle.destroy();
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Task::~Task() {
    if (m_handle) m_handle.destroy();
}

bool Task::await_suspend(Handle parent) {
    TaskState* parentState = parent.promise().state;
    if (!parentState || !m_handle) return false;
    TaskScheduler& scheduler = Engine::Instance().Tasks();
    TaskHandle child = scheduler.Start(parentState->host, std::move(*this), parentState->id);
    if (!scheduler.IsRunning(child)) return false;
    parentState->wait.kind = TaskWait::Kind::Child;
    parentState->wait.child = child.id;
    return true;
}

namespace Detail {
bool SetWait(Task::Handle handle, TaskWait wait) {
    TaskState* state = handle.promise().state;
    if (!state) return false;
    state->wait = std::move(wait);
    return true;
}
std::uint64_t CurrentFrame() { return Engine::Instance().FrameCount(); }
double CurrentGameTime() { return Engine::Instance().Time(); }
double CurrentRealTime() { return Engine::Instance().RealTimeSinceStartup(); }
}  // namespace Detail

TaskScheduler::~TaskScheduler() { Clear(); }

TaskHandle TaskScheduler::Start(ObjectId host, Task task, std::uint64_t parent) {
    auto state = std::make_unique<TaskState>();
    state->id = m_nextId++;
    state->handle = task.Release();
    state->host = host;
    state->parent = parent;
    if (!state->handle) return {};
    state->handle.promise().state = state.get();
    TaskState& started = *state;
    m_tasks.push_back(std::move(state));
    Resume(started);
    return {started.id};
}

TaskState* TaskScheduler::Find(std::uint64_t id) const {
    for (auto& task : m_tasks)
        if (task->id == id && task->handle) return task.get();
    return nullptr;
}

bool TaskScheduler::IsRunning(TaskHandle handle) const {
    TaskState* state = Find(handle.id);
    return state && !state->stopped;
}

size_t TaskScheduler::Count() const {
    return std::count_if(m_tasks.begin(), m_tasks.end(),
                         [](const auto& t) { return t->handle && !t->stopped; });
}

void TaskScheduler::Stop(TaskHandle handle) {
    TaskState* state = Find(handle.id);
    if (!state || state->stopped) return;
    state->stopped = true;
    // Children belong to the task that awaits them.
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i]->parent == state->id && m_tasks[i]->handle) Stop({m_tasks[i]->id});
    if (!state->running) {
        state->handle.destroy();
        state->handle = {};
    }
}

void TaskScheduler::StopAllOf(ObjectId host) {
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i]->host == host && m_tasks[i]->handle) Stop({m_tasks[i]->id});
}

void TaskScheduler::Resume(TaskState& state) {
    state.wait = {};
    state.running = true;
    state.handle.resume();
    state.running = false;
    if (state.handle.done() || state.stopped) {
        state.handle.destroy();
        state.handle = {};
    }
}

void TaskScheduler::ResumeReady(std::uint64_t frame, double gameTime, double realTime) {
    const size_t count = m_tasks.size();
    for (size_t i = 0; i < count; ++i) {
        TaskState& state = *m_tasks[i];
        if (!state.handle || state.stopped || state.running) continue;
        if (!ObjectTable::Instance().Resolve(state.host)) {
            Stop({state.id});
            continue;
        }
        bool ready = false;
        switch (state.wait.kind) {
            case TaskWait::Kind::None: ready = true; break;
            case TaskWait::Kind::NextFrame: ready = frame > state.wait.frame; break;
            case TaskWait::Kind::EndOfFrame: ready = false; break;
            case TaskWait::Kind::GameTime: ready = IsDue(gameTime, state.wait.time); break;
            case TaskWait::Kind::RealTime: ready = IsDue(realTime, state.wait.time); break;
            case TaskWait::Kind::Until: {
                try {
                    ready = state.wait.condition();
                } catch (const std::exception& e) {
                    Log::Error(std::string("task condition failed: ") + e.what());
                    Stop({state.id});
                    continue;
                }
                break;
            }
            case TaskWait::Kind::Operation: ready = !state.wait.operation || state.wait.operation->IsDone(); break;
            case TaskWait::Kind::Child: ready = Find(state.wait.child) == nullptr; break;
        }
        if (ready) Resume(state);
    }
    Compact();
}

void TaskScheduler::ResumeEndOfFrame(std::uint64_t frame) {
    const size_t count = m_tasks.size();
    for (size_t i = 0; i < count; ++i) {
        TaskState& state = *m_tasks[i];
        if (!state.handle || state.stopped || state.running) continue;
        if (state.wait.kind != TaskWait::Kind::EndOfFrame || state.wait.frame > frame) continue;
        if (!ObjectTable::Instance().Resolve(state.host)) {
            Stop({state.id});
            continue;
        }
        Resume(state);
    }
    Compact();
}

void TaskScheduler::Compact() {
    std::erase_if(m_tasks, [](const auto& t) { return !t->handle && !t->running; });
}

void TaskScheduler::Clear() {
    for (auto& task : m_tasks) {
        if (task->handle && !task->running) {
            task->handle.destroy();
            task->handle = {};
        }
    }
    m_tasks.clear();
}

}  // namespace Vela::Engine
