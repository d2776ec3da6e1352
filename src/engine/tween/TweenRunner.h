#pragma once
// The engine's tweens: stepped once per frame in the tween phase, right after the timed invokes.
//
// Tweens live in slots with generations (handles are slot + generation) and each target's tweens
// in a list of their own (HostIndex), so destroying a target ends its tweens without looking at
// any other. Slots are kept in a deque: a callback may add tweens while the runner holds a slot.
// What an ended tween owned (callbacks, captures) is destroyed after the callback that ended it
// returns. An exception from a callback is logged with the target ("tween OnUpdate failed: <what>
// (<target>)") and the tween goes on; one from a getter or setter ends the tween. Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/HostIndex.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenTrack.h"

namespace Vela::Engine {

class TweenRunner {
public:
    static constexpr std::uint32_t kNone = HostIndex::kNone;

    struct Entry {
        enum Kind : std::uint8_t { Child, Callback } kind = Child;
        TweenId child;
        std::function<void()> callback;
        double start = 0;
    };

    struct State {
        std::uint32_t generation = 1;
        bool live = false;
        ObjectId target;
        std::unique_ptr<TweenTrack> track;  // null for a sequence
        bool isSequence = false;
        std::vector<Entry> entries;  // a sequence's timeline
        double lastJoinStart = 0;    // where the next Join goes
        double duration = 0;         // one loop
        double delay = 0;
        int loops = 1;
        LoopType loopType = LoopType::Restart;
        Ease ease = Ease::Linear;
        UpdateMode mode = UpdateMode::GameTime;
        bool relative = false;
        bool paused = false;
        bool started = false;          // start value taken
        bool stepped = false;          // has had a step (no more options that shape it)
        bool ending = false;           // jumping to its end for Kill(true)
        bool completeFired = false;    // inside a sequence: OnComplete ran for this pass
        std::uint32_t parent = kNone;  // the sequence that drives it
        double position = 0;           // seconds since it was made, delay included
        long long loopSeen = -1;       // a sequence's loop of its last step
        double lastLocal = 0;          // a sequence's time in that loop
        std::function<void()> onComplete, onUpdate;
    };

    TweenId Add(ObjectId target, std::unique_ptr<TweenTrack> track, double seconds);
    TweenId AddSequence();
    // The live tween the handle names, or null.
    State* Find(TweenId id);
    // Hands `child` to `sequence` at `start` (Join: at the last join point).
    void AddToSequence(TweenId sequence, TweenId child, bool join);
    void AddInterval(TweenId sequence, double seconds);
    void AddCallback(TweenId sequence, std::function<void()> callback);

    void Kill(TweenId id, bool complete);
    void KillAllOf(ObjectId target);
    size_t Count() const { return m_count; }

    // The tween phase: game-time tweens advance by `gameDelta`, real-time ones by `realDelta`.
    void Step(double gameDelta, double realDelta);
    void Clear();

private:
    std::uint32_t Acquire();
    void Release(std::uint32_t slot);
    bool Alive(TweenId id) const;
    TweenId IdOf(std::uint32_t slot) const { return {slot, m_slots[slot].generation}; }
    double Span(const State& s) const;
    // Sets the tween to `position`; false when it ended meanwhile.
    bool Render(TweenId id, double position);
    bool RenderValue(TweenId id, double position);
    bool RenderSequence(TweenId id, double position);
    bool Sweep(TweenId id, double from, double to, bool fresh);
    bool RenderChild(TweenId sequence, const Entry& entry, double to);
    void Complete(TweenId id);
    template <class Fn>
    bool Call(TweenId id, const char* what, Fn&& fn);
    void CollectGarbage();

    std::deque<State> m_slots;
    std::vector<std::uint32_t> m_free;
    HostIndex m_byTarget;
    std::vector<TweenId> m_running;  // stepped by the runner; sequences' children are not
    std::vector<State> m_graveyard;  // what ended tweens owned, until no callback runs
    int m_callbackDepth = 0;
    size_t m_count = 0;
};

}  // namespace Vela::Engine
