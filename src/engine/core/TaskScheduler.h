#pragma once
// Runs the engine's stepwise tasks (Task.h says what a task sees).
//
// A task lives in a slot; its handle is the slot and the slot's generation, so finding it is
// constant time and a handle goes inert when its task ends. A suspended task sits only where
// something can wake it: a time-ordered heap for game-time waits and one for real-time waits, a
// list of next-frame waits, a list of end-of-frame waits, the completion callbacks of the
// operation it awaits, or its child, which wakes it when it ends. Only `Until` conditions are kept
// in a list that is tested every task phase. Each phase gathers the tasks that can go on and
// resumes them in start order (each task has a start number). The tasks of each host are listed
// per host, so destroying a component ends its tasks without looking at anyone else's.
//
// Entries in the heaps and lists are not searched for when a task ends or resumes: each carries
// the ticket its task had when the entry was made, the task's ticket moves on, and an entry whose
// ticket no longer matches is skipped (and swept out of the heaps once there are many).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DueQueue.h"
#include "engine/core/HostIndex.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace Vela::Engine {

// A cache line per task: the phases and the destroy of a host touch many of them.
struct alignas(64) TaskState {
    Task::Handle handle;  // null while the slot is free
    ObjectId host;
    std::uint64_t sequence = 0;  // start order
    TaskHandle parent;           // the task that awaits this one as its child, if any
    TaskHandle child;            // the child this task awaits, if any
    // While suspended: what it waits for, held by the awaiter in the task's own frame (so it lives
    // exactly as long as the wait). Null while it runs, and for an awaiter that is not the
    // engine's (the task then goes on in the next task phase).
    const TaskWait* wait = nullptr;
    std::uint32_t slot = 0;
    std::uint32_t generation = 1;
    std::uint32_t ticket = 0;  // moves on whenever a wait is taken up or the task ends
    // The kind of `wait`, kept here so that stopping a task need not read its frame.
    TaskWait::Kind waitKind = TaskWait::Kind::None;
    bool running = false;  // inside resume (or its condition): it must not be destroyed now
    bool stopped = false;  // ends at its next suspension without being resumed

    // Sets `wait` and its kind together (null: it waits for nothing).
    void WaitOn(const TaskWait* on) {
        wait = on;
        waitKind = on ? on->kind : TaskWait::Kind::None;
    }
};
static_assert(sizeof(TaskState) == 64);

class TaskScheduler {
public:
    TaskScheduler();
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Starts `task` on `host` and runs it until its first wait; `parent` awaits it as its child.
    TaskHandle Start(ObjectId host, Task task, TaskHandle parent = {});
    // Ends the task (and the child it awaits) without resuming it; a running task ends at its
    // next wait. Nothing for a handle whose task has ended.
    void Stop(TaskHandle handle);
    // Stops every task of `host` (those started before the call).
    void StopAllOf(ObjectId host);
    // For a destroy about to stop the tasks of many hosts in turn: called for the hosts a few turns
    // ahead, each with a later stage as its turn nears, so that what `StopAllOf` reads is in cache
    // by then (each stage reads only what the one before fetched). Changes nothing.
    void FetchAhead(ObjectId host, FetchStage stage) const;
    bool IsRunning(TaskHandle handle) const;
    // Tasks started and not yet ended or stopped.
    size_t Count() const { return m_count; }

    // The task phase: resumes every task whose wait is met (except end-of-frame waits).
    void ResumeReady(std::uint64_t frame, double gameTime, double realTime);
    // The end-of-frame phase: resumes the end-of-frame waits asked before this phase began.
    void ResumeEndOfFrame(std::uint64_t frame);
    // Ends every task (engine shutdown).
    void Clear();

private:
    // A waiting task as the lists hold it.
    struct Entry {
        std::uint64_t sequence = 0;
        std::uint32_t slot = 0;
        std::uint32_t ticket = 0;
        std::uint64_t frame = 0;  // next-frame and end-of-frame waits: the frame they were asked in
    };

    TaskState* Find(TaskHandle handle);
    const TaskState* Find(TaskHandle handle) const;
    static TaskHandle HandleOf(const TaskState& state) { return {state.slot, state.generation}; }
    static TaskWait::Kind WaitKind(const TaskState& state) { return state.waitKind; }
    bool IsCurrent(const TaskState& state, std::uint32_t ticket) const;
    std::uint32_t Acquire();

    void Resume(TaskState& state);
    // Puts a task that has just suspended where its wait can wake it.
    void Schedule(TaskState& state);
    // The task can go on: in this phase when its turn has not come yet, else in the next one.
    void Wake(const Entry& entry);
    // Resumes a gathered task if it is still waiting for what the entry says (and its condition
    // holds).
    void Advance(const Entry& entry);
    // Frees the slot of a task that is done or stopped and not running.
    void End(TaskState& state);
    void ForgetTimer(const TaskState& state);

    // Task states by slot, in large chunks that never move: the promises point at their states,
    // and states of tasks started together sit together.
    class Slots {
    public:
        size_t size() const { return m_size; }
        TaskState& operator[](size_t slot) { return m_chunks[slot / kChunk][slot % kChunk]; }
        const TaskState& operator[](size_t slot) const { return m_chunks[slot / kChunk][slot % kChunk]; }
        TaskState& Add() {
            if (m_size % kChunk == 0) m_chunks.push_back(std::make_unique<TaskState[]>(kChunk));
            return (*this)[m_size++];
        }

    private:
        static constexpr size_t kChunk = 256;
        std::vector<std::unique_ptr<TaskState[]>> m_chunks;
        size_t m_size = 0;
    };

    Slots m_slots;
    std::vector<std::uint32_t> m_free;
    HostIndex m_byHost;
    DueQueue m_gameTimers, m_realTimers;
    std::vector<Entry> m_nextFrame, m_endOfFrame, m_conditions;
    std::vector<Entry> m_woken;  // resume in the next task phase
    std::vector<Entry> m_batch;  // kept between phases for its capacity

    // While a task phase runs: tasks woken whose turn in it has not come yet join it.
    bool m_inPhase = false;
    std::uint64_t m_phaseTurn = 0;  // start number of the task whose turn it is
    std::uint64_t m_phaseEnd = 0;   // tasks started from here on wait for the next phase
    std::vector<Entry> m_lateWoken;  // a heap on start number

    // Operation callbacks hold it weakly: an operation may outlive the scheduler.
    std::shared_ptr<TaskScheduler*> m_alive;
    std::uint64_t m_nextSequence = 1;
    size_t m_count = 0;
};

}  // namespace Vela::Engine
