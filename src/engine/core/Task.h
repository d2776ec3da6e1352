#pragma once
// Stepwise tasks: C++20 coroutines that run a step, wait for a frame, a time, a condition or an
// engine operation, and resume on the main thread.
//
//   Task Blink(SceneObject& lamp) {
//       for (;;) {
//           lamp.SetActive(!lamp.ActiveSelf());
//           co_await Seconds(0.5);
//       }
//   }
//   TaskHandle handle = component->StartTask(Blink(*lamp));
//
// A task is started on a host component and runs at once until its first wait. It resumes in the
// engine's task phase (end-of-frame waits in the end-of-frame phase); the tasks that resume in one
// phase do so in the order they were started. What each wait resumes in:
//
//   NextFrame()           the task phase of the next frame
//   EndOfFrame()          the end-of-frame phase of this frame (of the next, when asked in that phase)
//   Seconds(s)            the first task phase at which `s` more seconds of game time have passed
//   RealSeconds(s)        the same in real time (unaffected by the time scale)
//   Until(condition)      the first task phase in which `condition` holds; it is tested once in
//                         every task phase, in the task's turn, until it does
//   co_await operation    the first task phase after the operation completed (an operation that is
//                         done already when awaited: the next task phase, never at once); when a
//                         task completes it, the tasks of the same phase whose turn is still to come
//                         go on in that phase
//   co_await childTask    the first task phase after the child ended (see below)
//
// Waiting costs nothing per frame: a phase looks only at the tasks that can go on (a heap per
// clock for the timed waits, lists for the frame waits, operations and children wake theirs).
// `Until` conditions are the exception; they are tested in every task phase.
//
// Awaiting another `Task` runs it as a child on the same host and resumes when the child has
// finished (or failed, or was stopped); stopping the parent stops the child. Stopping a task, or
// destroying its host, ends it without resuming it again; a task that stops itself (or destroys
// its host) while it runs ends at its next wait. An exception that escapes a task, or a condition,
// is logged with the host ("task failed: <what> (<Type> on <path>)") and ends the task.

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/AsyncOperation.h"
#include "engine/core/TaskFrames.h"

namespace Vela::Engine {

class TaskScheduler;
struct TaskState;

// Identifies a started task: a slot of the scheduler and the generation the slot had. Once the
// task ended the handle is inert for good, even after the slot is reused.
struct TaskHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a task
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(TaskHandle, TaskHandle) = default;
};

class [[nodiscard]] Task {
public:
    struct promise_type {
        TaskState* state = nullptr;  // set by the scheduler when the task starts

        static void* operator new(std::size_t size) { return Detail::AllocateTaskFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            Detail::FreeTaskFrame(frame, size);
        }

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : m_handle(handle) {}
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept;
    ~Task();

    // Hands the coroutine over (to the scheduler).
    Handle Release() { return std::exchange(m_handle, {}); }

    // Awaiting a task runs it as a child of the awaiting task.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle m_handle;
};

// What a suspended task waits for. A frame or timed wait needs no more than this; a condition or an
// operation is held by the wait types below it, so the awaiter of a plain wait stays small in the
// task's frame and has nothing to destroy when the task ends.
struct TaskWait {
    enum class Kind : std::uint8_t { None, NextFrame, EndOfFrame, GameTime, RealTime, Until, Operation, Child };
    Kind kind = Kind::None;
    std::uint64_t frame = 0;  // NextFrame / EndOfFrame: the frame it was asked in
    double time = 0.0;        // GameTime / RealTime: the moment to resume at
};
struct ConditionWait : TaskWait {
    std::function<bool()> condition;
};
struct OperationWait : TaskWait {
    std::shared_ptr<AsyncOperation> operation;
};

namespace Detail {
// Points the awaiting task at the wait, which stays in the awaiter (in the task's frame) until the
// task goes on; false when the awaiter is used outside a task.
bool SetWait(Task::Handle handle, const TaskWait& wait);
std::uint64_t CurrentFrame();
double CurrentGameTime();
double CurrentRealTime();

template <class Wait>
struct Awaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Task::Handle handle) { return SetWait(handle, wait); }
    void await_resume() const noexcept {}
};
using WaitAwaiter = Awaiter<TaskWait>;
}  // namespace Detail

// Resumes in the task phase of the next frame.
inline Detail::WaitAwaiter NextFrame() {
    TaskWait w;
    w.kind = TaskWait::Kind::NextFrame;
    w.frame = Detail::CurrentFrame();
    return {std::move(w)};
}
// Resumes in the end-of-frame phase of this frame (of the next, when asked during that phase).
inline Detail::WaitAwaiter EndOfFrame() {
    TaskWait w;
    w.kind = TaskWait::Kind::EndOfFrame;
    w.frame = Detail::CurrentFrame();
    return {std::move(w)};
}
// Resumes once `seconds` of game time (scaled) have passed.
inline Detail::WaitAwaiter Seconds(double seconds) {
    TaskWait w;
    w.kind = TaskWait::Kind::GameTime;
    w.time = Detail::CurrentGameTime() + seconds;
    return {std::move(w)};
}
// Resumes once `seconds` of real time have passed.
inline Detail::WaitAwaiter RealSeconds(double seconds) {
    TaskWait w;
    w.kind = TaskWait::Kind::RealTime;
    w.time = Detail::CurrentRealTime() + seconds;
    return {std::move(w)};
}
// Resumes in the first task phase in which `condition` holds (tested once per task phase). Taken as
// it is and wrapped here, so the awaiting frame keeps one function object, not a second one as the
// argument's temporary.
template <class Condition>
    requires std::is_invocable_r_v<bool, std::decay_t<Condition>&>
Detail::Awaiter<ConditionWait> Until(Condition&& condition) {
    ConditionWait w;
    w.kind = TaskWait::Kind::Until;
    w.condition = std::forward<Condition>(condition);
    return {std::move(w)};
}

// `co_await operation;` resumes in the first task phase after the operation is done.
template <std::derived_from<AsyncOperation> Op>
Detail::Awaiter<OperationWait> operator co_await(std::shared_ptr<Op> operation) {
    OperationWait w;
    w.kind = TaskWait::Kind::Operation;
    w.operation = std::move(operation);
    return {std::move(w)};
}

}  // namespace Vela::Engine
