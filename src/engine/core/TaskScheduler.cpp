/*
 * Runs coroutine tasks on the main loop, each in a reusable slot. Start runs a task up to its
 * first wait, and after each step Resume either ends the task or has Schedule file an entry in the
 * queue for that wait. ResumeReady and ResumeEndOfFrame later gather entries, sort them by start
 * order and pass them to Advance, which resumes the task. Queues are not searched when a task
 * stops: an entry carries the ticket its slot had, and a changed ticket marks it stale. End frees
 * the slot, wakes an awaiting parent and destroys the frame last.
 */
#include "engine/core/TaskScheduler.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/FailureLog.h"

namespace Vela::Engine {

// When this returns, the coroutine goes to its final suspend point, so Resume finds it done and
// ends it like a task that finished. `state` is null in a frame no scheduler has started.
void Task::promise_type::unhandled_exception() {
    LogFailure("task failed", state ? state->host : ObjectId{});
}

Task& Task::operator=(Task&& other) noexcept {
    // Without this test, self-assignment would destroy the frame and keep a handle to it.
    if (this != &other) {
        if (m_handle) m_handle.destroy();
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Task::~Task() {
    // Only a task that was not handed over still owns its frame; Release leaves the handle empty.
    if (m_handle) m_handle.destroy();
}

// Starts the child inside the parent's own step, so the child's first step runs before the parent
// is suspended. Returning false lets the parent go on at once, which also covers an empty task and
// a parent that no scheduler started.
bool Task::await_suspend(Handle parent) {
    TaskState* parentState = parent.promise().state;
    if (!parentState || !m_handle) return false;
    TaskScheduler& scheduler = Engine::Instance().Tasks();
    const TaskHandle parentHandle{parentState->slot, parentState->generation};
    const TaskHandle child = scheduler.Start(parentState->host, std::move(*this), parentHandle);
    // Done already (or stopped, with its parent, during its first step): the parent goes on.
    if (!scheduler.IsRunning(child)) return false;
    // One shared static serves all child waits: the state keeps only a pointer to the wait, and a
    // child wait carries no data besides its kind.
    static const TaskWait childWait = [] {
        TaskWait wait;
        wait.kind = TaskWait::Kind::Child;
        return wait;
    }();
    parentState->WaitOn(&childWait);
    return true;
}

namespace Detail {
bool SetWait(Task::Handle handle, const TaskWait& wait) {
    TaskState* state = handle.promise().state;
    if (!state) return false;
    state->WaitOn(&wait);
    return true;
}
std::uint64_t CurrentFrame() { return Engine::Instance().FrameCount(); }
double CurrentGameTime() { return Engine::Instance().Time(); }
double CurrentRealTime() { return Engine::Instance().RealTimeSinceStartup(); }
}  // namespace Detail

namespace {
template <class T>
bool EarlierStart(const T& a, const T& b) {
    return a.sequence < b.sequence;
}
// The standard heap functions keep the largest element in front, so the reversed comparison puts
// the earliest started task there.
template <class T>
bool LaterStart(const T& a, const T& b) {
    return a.sequence > b.sequence;
}
}  // namespace

// Callbacks left with operations hold this weakly, so an operation that completes after the
// scheduler is gone finds nothing to wake.
TaskScheduler::TaskScheduler() : m_alive(std::make_shared<TaskScheduler*>(this)) {}

TaskScheduler::~TaskScheduler() { Clear(); }

// ---- slots -----------------------------------------------------------------------------------

std::uint32_t TaskScheduler::Acquire() {
    if (!m_free.empty()) {
        const std::uint32_t slot = m_free.back();
        m_free.pop_back();
        return slot;
    }
    const auto slot = static_cast<std::uint32_t>(m_slots.size());
    // The slot number is written once and stays through every reuse; End leaves it alone.
    m_slots.Add().slot = slot;
    return slot;
}

TaskState* TaskScheduler::Find(TaskHandle handle) {
    return const_cast<TaskState*>(std::as_const(*this).Find(handle));
}

const TaskState* TaskScheduler::Find(TaskHandle handle) const {
    if (!handle || handle.index >= m_slots.size()) return nullptr;
    const TaskState& state = m_slots[handle.index];
    // A task that was stopped during its own step is still found until that step returns;
    // IsRunning is the test that leaves it out.
    return state.generation == handle.generation && state.handle ? &state : nullptr;
}

// True only for a suspended task still in the wait the ticket was taken for. Resume and End both
// raise the ticket, so entries of earlier waits or of a slot's earlier tasks fail here.
bool TaskScheduler::IsCurrent(const TaskState& state, std::uint32_t ticket) const {
    return state.handle && state.ticket == ticket && !state.stopped && !state.running;
}

bool TaskScheduler::IsRunning(TaskHandle handle) const {
    const TaskState* state = Find(handle);
    return state && !state->stopped;
}

// ---- starting and ending ---------------------------------------------------------------------

TaskHandle TaskScheduler::Start(ObjectId host, Task task, TaskHandle parent) {
    Task::Handle handle = task.Release();
    if (!handle) return {};
    TaskState& state = m_slots[Acquire()];
    state.handle = handle;
    state.host = host;
    state.sequence = m_nextSequence++;
    state.parent = parent;
    state.child = {};
    state.WaitOn(nullptr);
    state.running = false;
    state.stopped = false;
    ++m_count;
    m_byHost.Add(host, state.slot);
    // The frame keeps this address for the whole task, so slots must not move when others are
    // added.
    handle.promise().state = &state;
    // Taken before the first step, because the task may end in it and its slot may pass to another
    // task; the caller then gets a handle that is already inert.
    const TaskHandle started = HandleOf(state);
    // Known to the parent before its first step, so stopping the parent from there stops it too.
    if (TaskState* parentState = Find(parent)) parentState->child = started;
    Resume(state);
    return started;
}

void TaskScheduler::Stop(TaskHandle handle) {
    TaskState* state = Find(handle);
    if (!state || state->stopped) return;
    // Set before the child is stopped: the child's end then does not wake this task, and a nested
    // Stop of it returns early. The count drops here, so End skips it for stopped tasks.
    state->stopped = true;
    --m_count;
    m_byHost.Remove(state->slot);
    // A child belongs to the task that awaits it.
    if (state->child) Stop(state->child);
    // A running coroutine must not have its frame destroyed under it; Resume or Advance ends it
    // once control is back.
    if (!state->running) {
        ForgetTimer(*state);
        End(*state);
    }
}

void TaskScheduler::StopAllOf(ObjectId host) {
    // The list is in start order; tasks started by the ends of these ones are left alone.
    const std::uint64_t end = m_nextSequence;
    // The first task is looked up anew each time, since ending one can change the list. Stop takes
    // even a running task off it, so the loop moves on.
    for (std::uint32_t slot; (slot = m_byHost.First(host)) != HostIndex::kNone;) {
        TaskState& state = m_slots[slot];
        if (state.sequence >= end) break;
        Stop(HandleOf(state));
    }
}

// Only hints to the cache, for the host's first task. Each stage reads what the one before it
// asked for: the list, then the slot, then the coroutine frame.
void TaskScheduler::FetchAhead(ObjectId host, FetchStage stage) const {
    if (stage == FetchStage::List) {
        m_byHost.FetchList(host);
        return;
    }
    const std::uint32_t slot = m_byHost.First(host);
    if (slot == HostIndex::kNone) return;
    const TaskState& state = m_slots[slot];
    if (stage == FetchStage::Items) {
        __builtin_prefetch(&state);
        m_byHost.FetchLink(slot);
    } else if (state.handle) {
        // The frame, which ending the task destroys, and the awaiter in it that it waits in.
        __builtin_prefetch(state.handle.address());
        if (state.wait) __builtin_prefetch(state.wait);
    }
}

// The timer's entry is not taken out here; the queue is only told that one has gone stale. Must
// run before End clears the wait.
void TaskScheduler::ForgetTimer(const TaskState& state) {
    if (WaitKind(state) == TaskWait::Kind::GameTime) m_gameTimers.NoteStale();
    if (WaitKind(state) == TaskWait::Kind::RealTime) m_realTimers.NoteStale();
}

void TaskScheduler::End(TaskState& state) {
    Task::Handle handle = std::exchange(state.handle, {});
    state.WaitOn(nullptr);
    if (!state.stopped) --m_count;
    m_byHost.Remove(state.slot);
    // Taken before the generation rises, as the parent's `child` still holds the old one.
    const TaskHandle self = HandleOf(state);
    const TaskHandle parent = std::exchange(state.parent, {});
    const TaskHandle child = std::exchange(state.child, {});
    const ObjectId host = state.host;
    state.running = false;
    state.stopped = false;
    ++state.ticket;
    // Old handles stop matching. After 4294967295 the count wraps to 0, which means no task, so it
    // goes on at 1.
    if (++state.generation == 0) state.generation = 1;
    m_free.push_back(state.slot);

    if (TaskState* parentState = Find(parent); parentState && parentState->child == self) {
        parentState->child = {};
        // A parent still inside its await_suspend has no child wait yet and is not woken; it sees
        // there that the child is over.
        if (WaitKind(*parentState) == TaskWait::Kind::Child && IsCurrent(*parentState, parentState->ticket))
            Wake({parentState->sequence, parentState->slot, parentState->ticket});
    }
    // A child started after its parent's step destroyed their host would otherwise wait on a host
    // that is gone, with nothing left to end it.
    if (IsRunning(child) && !ObjectTable::Instance().Resolve(host)) Stop(child);
    // Last: the frame's locals may start and stop tasks, and this slot is free already.
    handle.destroy();
}

void TaskScheduler::Clear() {
    // By position: the ends of tasks may start others, which adds slots.
    for (size_t slot = 0; slot < m_slots.size(); ++slot)
        if (m_slots[slot].handle && !m_slots[slot].running) Stop(HandleOf(m_slots[slot]));
    m_gameTimers.Clear();
    m_realTimers.Clear();
    m_nextFrame.clear();
    m_endOfFrame.clear();
    m_conditions.clear();
    m_woken.clear();
    m_lateWoken.clear();
}

// ---- resuming --------------------------------------------------------------------------------

void TaskScheduler::Resume(TaskState& state) {
    // From here the entries filed for the previous wait are stale, wherever they are still queued.
    ++state.ticket;
    state.WaitOn(nullptr);  // the awaiter it points at ends when the task goes on
    state.running = true;
    state.handle.resume();
    state.running = false;
    if (state.handle.done() || state.stopped) End(state);
    else Schedule(state);
}

void TaskScheduler::Schedule(TaskState& state) {
    const TaskWait* wait = state.wait;
    const Entry entry{state.sequence, state.slot, state.ticket, wait ? wait->frame : 0};
    switch (WaitKind(state)) {
        // A suspension that set no wait goes on in a later task phase instead of being stranded.
        case TaskWait::Kind::None: Wake(entry); break;
        case TaskWait::Kind::NextFrame: m_nextFrame.push_back(entry); break;
        case TaskWait::Kind::EndOfFrame: m_endOfFrame.push_back(entry); break;
        case TaskWait::Kind::GameTime:
            m_gameTimers.Push({wait->time, state.sequence, state.slot, state.ticket});
            break;
        case TaskWait::Kind::RealTime:
            m_realTimers.Push({wait->time, state.sequence, state.slot, state.ticket});
            break;
        case TaskWait::Kind::Until: m_conditions.push_back(entry); break;
        case TaskWait::Kind::Operation: {
            // The cast relies on this kind being set only on an OperationWait.
            const auto& operation = static_cast<const OperationWait*>(wait)->operation;
            if (!operation) {
                Wake(entry);
                break;
            }
            // Runs at once when the operation is done already.
            operation->OnCompleted([alive = std::weak_ptr(m_alive), entry](AsyncOperation&) {
                if (auto scheduler = alive.lock()) (*scheduler)->Wake(entry);
            });
            break;
        }
        case TaskWait::Kind::Child:
            if (!Find(state.child)) Wake(entry);
            break;
    }
}

void TaskScheduler::Wake(const Entry& entry) {
    // Example: with turn 5 and phase end 9, a woken task 7 still goes on in this phase. Tasks 3
    // and 5 have had their turn and 9 was started during the phase, so they wait for the next one.
    if (m_inPhase && entry.sequence > m_phaseTurn && entry.sequence < m_phaseEnd) {
        m_lateWoken.push_back(entry);
        std::push_heap(m_lateWoken.begin(), m_lateWoken.end(), LaterStart<Entry>);
    } else {
        m_woken.push_back(entry);
    }
}

void TaskScheduler::Advance(const Entry& entry) {
    TaskState& state = m_slots[entry.slot];
    // Checked again at the task's turn, as a task resumed earlier in the phase may have stopped
    // this one.
    if (!IsCurrent(state, entry.ticket)) return;
    if (!ObjectTable::Instance().Resolve(state.host)) {
        Stop(HandleOf(state));
        return;
    }
    if (WaitKind(state) == TaskWait::Kind::Until) {
        // Marked running: the condition may stop its own task, which must not free the
        // condition while it runs.
        bool holds = false;
        state.running = true;
        try {
            holds = static_cast<const ConditionWait*>(state.wait)->condition();
        } catch (...) {
            LogFailure("task condition failed", state.host);
            Stop(HandleOf(state));
        }
        state.running = false;
        if (state.stopped) {
            End(state);
            return;
        }
        // The ticket is unchanged, so the listed entry stays current and the condition is tested
        // again next phase.
        if (!holds) return;
    }
    Resume(state);
}

void TaskScheduler::ResumeReady(std::uint64_t frame, double gameTime, double realTime) {
    auto isCurrent = [this](const DueEntry& e) { return IsCurrent(m_slots[e.slot], e.ticket); };
    m_gameTimers.Sweep(isCurrent);
    m_realTimers.Sweep(isCurrent);

    // The vector is borrowed from the member and given back at the end, so its capacity is reused.
    std::vector<Entry> batch = std::move(m_batch);
    batch.clear();
    batch.swap(m_woken);
    std::vector<DueEntry> due;
    auto takeDue = [&](DueQueue& timers, double now) {
        due.clear();
        timers.PopDue(now, due);
        for (const DueEntry& e : due) {
            if (isCurrent(e)) batch.push_back({e.sequence, e.slot, e.ticket, 0});
            else timers.StaleTaken();
        }
    };
    takeDue(m_gameTimers, gameTime);
    takeDue(m_realTimers, realTime);
    std::erase_if(m_nextFrame, [&](const Entry& e) {
        if (!IsCurrent(m_slots[e.slot], e.ticket)) return true;
        // A wait asked in frame 10 stays while `frame` is 10 and is taken at 11.
        if (e.frame >= frame) return false;
        batch.push_back(e);
        return true;
    });
    // Conditions stay listed until they hold; the entries of the tasks that resumed go stale.
    std::erase_if(m_conditions, [this](const Entry& e) { return !IsCurrent(m_slots[e.slot], e.ticket); });
    // Copied, so waits that tasks add to the list while the batch runs do not disturb it.
    batch.insert(batch.end(), m_conditions.begin(), m_conditions.end());
    std::sort(batch.begin(), batch.end(), EarlierStart<Entry>);

    m_inPhase = true;
    // Tasks started from now on get this number or a higher one, which keeps them out of the
    // running phase.
    m_phaseEnd = m_nextSequence;
    for (size_t next = 0;;) {
        // The gathered tasks and those woken since, merged in start order.
        Entry entry;
        const bool batchDone = next == batch.size();
        // Example: the batch holds 2, 6 and 9, and task 2 wakes 4; 4 is below 6, so it goes next.
        if (!m_lateWoken.empty() && (batchDone || m_lateWoken.front().sequence < batch[next].sequence)) {
            std::pop_heap(m_lateWoken.begin(), m_lateWoken.end(), LaterStart<Entry>);
            entry = m_lateWoken.back();
            m_lateWoken.pop_back();
        } else if (!batchDone) {
            entry = batch[next++];
        } else {
            break;
        }
        m_phaseTurn = entry.sequence;
        Advance(entry);
    }
    m_inPhase = false;
    m_batch = std::move(batch);
}

void TaskScheduler::ResumeEndOfFrame(std::uint64_t frame) {
    // Waits asked from here on are for the next frame's phase.
    std::vector<Entry> batch = std::move(m_batch);
    batch.clear();
    batch.swap(m_endOfFrame);
    std::sort(batch.begin(), batch.end(), EarlierStart<Entry>);
    for (const Entry& entry : batch) {
        if (!IsCurrent(m_slots[entry.slot], entry.ticket)) continue;
        // Unlike a next-frame wait, one asked in this same frame goes on now; only a later frame
        // number is put back.
        if (entry.frame > frame) {
            m_endOfFrame.push_back(entry);
            continue;
        }
        Advance(entry);
    }
    m_batch = std::move(batch);
}

}  // namespace Vela::Engine
