/*
 * Keeps tween states in reusable slots and moves them forward in Step. Step adds the frame's time
 * to each unpaused tween that has no parent and calls Render, which applies a value through the
 * track or sweeps a sequence over its entries, rendering its children in turn. User code runs
 * inside these calls and may end tweens, so a bool result tells whether the tween still lives.
 * Release moves an ended state to m_graveyard, and CollectGarbage destroys it only while
 * m_callbackDepth is 0.
 */
#include "engine/tween/TweenRunner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/Clock.h"
#include "engine/core/FailureLog.h"
#include "engine/core/FreeSlots.h"

namespace Vela::Engine {

namespace {

struct LoopPoint {
    long long loop = 0;
    double time = 0;  // into that loop
};

// Where `local` seconds fall in loops of `length`: a moment on a loop's end (within the clock's
// tolerance) belongs to the loop it ends, so a frame there shows that loop's end value.
LoopPoint LoopAt(double local, double length, int loops) {
    // Without a length there is nothing to spread time over, so the last loop is taken at once: 3
    // loops give loop 2, endless ones loop 0.
    if (length <= 0) return {std::max(1, loops) - 1, 0};
    if (loops >= 0 && IsDue(local, loops * length)) return {loops - 1, length};
    if (local <= 0) return {0, 0};
    // With length 2, local 4 gives loop 1 at time 2, and local 5 gives loop 2 at time 1.
    // Subtracting the tolerance keeps a moment just past a boundary in the loop before it; min
    // then cuts its time to the length.
    const auto loop = std::max(0LL, static_cast<long long>(std::ceil((local - kTimeTolerance) / length)) - 1);
    return {loop, std::min(length, local - static_cast<double>(loop) * length)};
}

}  // namespace

std::uint32_t TweenRunner::Acquire() { return TakeFreeSlot(m_slots, m_free); }

TweenId TweenRunner::Add(ObjectId target, std::unique_ptr<TweenTrack> track, double seconds) {
    const std::uint32_t slot = Acquire();
    State& s = m_slots[slot];
    s.live = true;
    s.target = target;
    s.track = std::move(track);
    s.duration = std::max(0.0, seconds);
    ++m_count;
    if (target) m_byTarget.Add(target, slot);
    m_running.push_back(IdOf(slot));
    return IdOf(slot);
}

TweenId TweenRunner::AddSequence() {
    const std::uint32_t slot = Acquire();
    State& s = m_slots[slot];
    s.live = true;
    s.isSequence = true;
    ++m_count;
    m_running.push_back(IdOf(slot));
    return IdOf(slot);
}

TweenRunner::State* TweenRunner::Find(TweenId id) {
    if (id.index >= m_slots.size()) return nullptr;
    State& s = m_slots[id.index];
    // The generation changes on release, so an old id fails here even when its slot holds a new
    // tween. Release resets the state in place: after running callbacks, look the id up again
    // rather than rely on an earlier pointer.
    return s.live && s.generation == id.generation ? &s : nullptr;
}

bool TweenRunner::Alive(TweenId id) const {
    return id.index < m_slots.size() && m_slots[id.index].live &&
           m_slots[id.index].generation == id.generation;
}

double TweenRunner::Span(const State& s) const {
    if (s.loops < 0) return std::numeric_limits<double>::infinity();
    return s.delay + s.loops * s.duration;
}

// ---- sequences -------------------------------------------------------------------------------

void TweenRunner::AddToSequence(TweenId sequence, TweenId child, bool join) {
    State* seq = Find(sequence);
    if (!seq) return;
    if (!seq->isSequence) throw std::logic_error("tweens are added to a sequence, not to a tween");
    if (seq->stepped) throw std::logic_error("tweens are added to a sequence before its first step");
    State* c = Find(child);
    if (!c) return;  // an ended tween adds nothing
    if (child == sequence || c->parent != kNone || c->stepped)
        throw std::logic_error("a tween joins one sequence, before its own first step");
    if (c->loops < 0) throw std::logic_error("a tween that loops without end cannot be part of a sequence");
    // Appending spans of 1 and 2 starts them at 0 and 1 with length 3; joining a span of 3 then
    // starts it at 1 and makes the length 4.
    const double start = join ? seq->lastJoinStart : seq->duration;
    c->parent = sequence.index;
    seq->entries.push_back({Entry::Child, child, {}, start});
    seq->lastJoinStart = start;
    seq->duration = std::max(seq->duration, start + Span(*c));
}

void TweenRunner::AddInterval(TweenId sequence, double seconds) {
    State* seq = Find(sequence);
    if (!seq) return;
    if (seq->stepped) throw std::logic_error("intervals are added to a sequence before its first step");
    // Only the end moves, not lastJoinStart, so a Join after a pause still starts together with
    // the last tween.
    seq->duration += std::max(0.0, seconds);
}

void TweenRunner::AddCallback(TweenId sequence, std::function<void()> callback) {
    State* seq = Find(sequence);
    if (!seq) return;
    if (seq->stepped) throw std::logic_error("callbacks are added to a sequence before its first step");
    seq->entries.push_back({Entry::Callback, {}, std::move(callback), seq->duration});
}

// ---- ending ----------------------------------------------------------------------------------

void TweenRunner::Release(std::uint32_t slot) {
    State& s = m_slots[slot];
    if (!s.live) return;
    --m_count;
    m_byTarget.Remove(slot);
    std::vector<TweenId> children;
    for (const Entry& e : s.entries)
        if (e.kind == Entry::Child) children.push_back(e.child);
    // A callback of this tween may be running: what it owns is destroyed once none runs.
    m_graveyard.push_back(std::move(s));
    // A new generation makes existing ids of this slot fail in Find; 0 is skipped on wrap-around
    // because it never names a tween.
    std::uint32_t generation = m_graveyard.back().generation + 1;
    s = State{};
    s.generation = generation == 0 ? 1 : generation;
    m_free.push_back(slot);
    // The children were listed before the move because the entries leave with the state. Find
    // passes over a child that ended earlier, even if its slot is in use again.
    for (TweenId child : children)
        if (Find(child)) Release(child.index);
}

void TweenRunner::CollectGarbage() {
    // Destroying captures may end tweens again, which refills the graveyard.
    while (m_callbackDepth == 0 && !m_graveyard.empty()) {
        // Moving into a local lets a destructor push to m_graveyard without touching the vector
        // being destroyed.
        std::vector<State> dead = std::move(m_graveyard);
        m_graveyard.clear();
    }
}

void TweenRunner::Complete(TweenId id) {
    State* s = Find(id);
    if (!s) return;
    std::function<void()> callback = std::move(s->onComplete);
    const ObjectId target = s->target;
    // Released before the call, so the callback sees an ended tween and may start others; callback
    // and target were taken out first because the slot is reset here.
    Release(id.index);
    if (!callback) return;
    ++m_callbackDepth;
    try {
        callback();
    } catch (...) {
        LogFailure("tween OnComplete failed", target);
    }
    --m_callbackDepth;
}

void TweenRunner::Kill(TweenId id, bool complete) {
    State* s = Find(id);
    // The ending flag stops a callback run by the last Render from killing the same tween again.
    if (!s || s->ending) return;
    if (!complete) {
        Release(id.index);
        CollectGarbage();
        return;
    }
    s->ending = true;
    if (s->loops < 0) {
        // An endless tween ends with the loop it is in.
        const double local = std::max(0.0, s->position - s->delay);
        // With loops of 2 seconds and local 5, the current loop is 2, so loops becomes 3 and the
        // span a finite 6 plus the delay.
        s->loops = static_cast<int>(LoopAt(local, s->duration, -1).loop) + 1;
    }
    s->position = Span(*s);
    if (Render(id, s->position)) Complete(id);
    CollectGarbage();
}

void TweenRunner::KillAllOf(ObjectId target) {
    // Release takes the slot out of m_byTarget, which moves this loop on; no OnComplete is called.
    for (std::uint32_t slot; (slot = m_byTarget.First(target)) != HostIndex::kNone;) Release(slot);
    CollectGarbage();
}

void TweenRunner::Clear() {
    ++m_callbackDepth;
    // The members are emptied before the old states are destroyed, so a destructor that calls back
    // finds none of them; the raised depth holds garbage collection until they are gone.
    std::deque<State> slots = std::move(m_slots);
    m_slots.clear();
    m_free.clear();
    m_byTarget.Clear();
    m_running.clear();
    m_count = 0;
    slots.clear();
    --m_callbackDepth;
    CollectGarbage();
}

// ---- stepping --------------------------------------------------------------------------------

template <class Fn>
bool TweenRunner::Call(TweenId id, const char* what, Fn&& fn) {
    const ObjectId target = m_slots[id.index].target;
    ++m_callbackDepth;
    try {
        fn();
    } catch (...) {
        LogFailure(what, target);
    }
    --m_callbackDepth;
    return Alive(id);
}

void TweenRunner::Step(double gameDelta, double realDelta) {
    // Tweens made during the phase take their first step in the next frame.
    const size_t count = m_running.size();
    for (size_t i = 0; i < count; ++i) {
        const TweenId id = m_running[i];
        State* s = Find(id);
        if (!s || s->parent != kNone || s->paused) continue;
        s->stepped = true;
        s->position += s->mode == UpdateMode::RealTime ? realDelta : gameDelta;
        const double position = s->position;
        if (!Render(id, position)) continue;
        s = Find(id);
        if (s && s->loops >= 0 && IsDue(position, Span(*s))) Complete(id);
    }
    std::erase_if(m_running, [this](TweenId id) {
        const State* s = Find(id);
        return !s || s->parent != kNone;
    });
    CollectGarbage();
}

bool TweenRunner::Render(TweenId id, double position) {
    const bool ok = m_slots[id.index].isSequence ? RenderSequence(id, position) : RenderValue(id, position);
    if (!ok) return false;
    State& s = m_slots[id.index];
    if (!s.onUpdate) return true;
    // Taken out while it runs, so the callback can replace itself; it goes back only when no new
    // one was set.
    std::function<void()> callback = std::move(s.onUpdate);
    if (!Call(id, "tween OnUpdate failed", callback)) return false;
    State& after = m_slots[id.index];
    if (!after.onUpdate) after.onUpdate = std::move(callback);
    return true;
}

bool TweenRunner::RenderValue(TweenId id, double position) {
    State* s = &m_slots[id.index];
    double fraction = 0;
    long long loop = 0;
    if (position + kTimeTolerance < s->delay) {
        // Still waiting (or, in a sequence's next loop, back before its start).
        if (!s->started) return true;
    } else {
        const LoopPoint at = LoopAt(position - s->delay, s->duration, s->loops);
        loop = at.loop;
        fraction = s->duration > 0 ? at.time / s->duration : 1;
    }
    // With 2 seconds per loop and no delay, position 2.5 is loop 1 at fraction 0.25, turned to
    // 0.75.
    if (s->loopType == LoopType::Yoyo && loop % 2 == 1) fraction = 1 - fraction;
    const float eased = Evaluate(s->ease, static_cast<float>(fraction));
    const bool begin = !s->started;
    s->started = true;
    // The setter may kill this tween, which moves its state to m_graveyard; the track object keeps
    // its address, and the raised depth keeps it from being destroyed before Apply returns.
    TweenTrack* track = s->track.get();
    const bool relative = s->relative;
    bool failed = false;
    ++m_callbackDepth;
    try {
        if (begin) track->Begin(relative);
        track->Apply(eased);
    } catch (...) {
        LogFailure("tween failed", s->target);
        failed = true;
    }
    --m_callbackDepth;
    // A getter or setter that throws would throw every frame: the tween ends.
    if (failed && Alive(id)) Release(id.index);
    return !failed && Alive(id);
}

bool TweenRunner::RenderSequence(TweenId id, double position) {
    State* s = &m_slots[id.index];
    if (position + kTimeTolerance < s->delay) return true;
    s->started = true;
    const double local = position - s->delay;
    const double length = s->duration;
    const bool yoyo = s->loopType == LoopType::Yoyo;
    const LoopPoint at = LoopAt(local, length, s->loops);
    const long long loop = at.loop;
    double t = at.time;
    const bool backward = yoyo && loop % 2 == 1;
    if (backward) t = length - t;
    bool fresh = false;
    if (loop != s->loopSeen) {
        if (s->loopSeen >= 0) {
            // The rest of the loop that was running first (loops skipped by a long frame are not replayed).
            const bool wasBackward = yoyo && s->loopSeen % 2 == 1;
            // With length 2, going from 1.8 to 2.3 sweeps 1.8 to 2 here, then 0 to 0.3 for Restart
            // or 2 to 1.7 for Yoyo.
            if (!Sweep(id, s->lastLocal, wasBackward ? 0 : length, false)) return false;
            s = &m_slots[id.index];
        }
        s->loopSeen = loop;
        s->lastLocal = backward ? length : 0;
        // A yoyo turns where it stands: the moment it turns at was passed already.
        fresh = !yoyo || loop == 0;
    }
    if (!Sweep(id, s->lastLocal, t, fresh)) return false;
    m_slots[id.index].lastLocal = t;
    return true;
}

// Moves a sequence's timeline from `from` to `to` within one loop: children are set to their
// values at `to`, callbacks between the two are called (`fresh`: one exactly at `from` too).
bool TweenRunner::Sweep(TweenId id, double from, double to, bool fresh) {
    const bool forward = to >= from;
    auto reached = [forward](double at, double moment) {
        return forward ? IsDue(at, moment) : at - kTimeTolerance <= moment;
    };
    // Entries do not change once the sequence has stepped; the list is read by position because
    // ending the sequence moves it (its elements stay where they are).
    const std::vector<Entry>& entries = m_slots[id.index].entries;
    const Entry* first = entries.data();
    const size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry& e = first[i];
        if (e.kind == Entry::Callback) {
            // The range leaves out its start and includes its end: a callback at 1 is called by a
            // sweep from 0.5 to 1 and not again from 1 to 1.5.
            if (!reached(to, e.start) || (!fresh && reached(from, e.start))) continue;
            if (!Call(id, "tween callback failed", e.callback)) return false;
        } else if (!RenderChild(id, e, to)) {
            return false;
        }
    }
    return true;
}

bool TweenRunner::RenderChild(TweenId sequence, const Entry& entry, double to) {
    State* c = Find(entry.child);
    if (!c) return true;  // killed, or its target is gone
    const double span = Span(*c);
    const double local = std::clamp(to - entry.start, 0.0, span);
    // A child not yet reached is left alone, so its start value is read when its turn comes. Once
    // it has stepped, going back before its start renders it at time 0.
    if (to - entry.start < 0 && !c->stepped) return true;
    c->stepped = true;
    if (!Render(entry.child, local)) return Alive(sequence);
    c = Find(entry.child);
    if (!c) return Alive(sequence);
    if (!IsDue(local, span)) {
        c->completeFired = false;
        return true;
    }
    if (c->completeFired || !c->onComplete) return Alive(sequence);
    c->completeFired = true;
    // Unlike Complete, this keeps the child and its callback, because another loop may replay
    // both; the child is released with the sequence.
    std::function<void()> callback = std::move(c->onComplete);
    if (Call(entry.child, "tween OnComplete failed", callback)) {
        State& after = m_slots[entry.child.index];
        if (!after.onComplete) after.onComplete = std::move(callback);
    }
    return Alive(sequence);
}

}  // namespace Vela::Engine
