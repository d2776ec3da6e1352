#pragma once
// Handles of running tweens and sequences, with the builder calls that set them up.
//
//   Tweens::ScaleTo(icon, glm::vec3(1.2f), 0.3f).SetEase(Ease::OutBack).SetLoops(2, LoopType::Yoyo);
//
// A handle is a slot and the slot's generation in the engine's tween runner: once the tween ends
// (completed, killed, or its target destroyed) the handle is inert — every call on it does nothing
// and `IsActive()` is false. A tween starts in the tween phase of the next frame (after the timed
// invokes), so options set right after it was made apply from its first step; the start value is
// taken when its delay is over. Main thread only.

#include <cstdint>
#include <functional>

#include "engine/tween/Ease.h"

namespace Vela::Engine {

enum class LoopType : std::uint8_t {
    Restart,  // every loop runs from the start value to the end value
    Yoyo,     // every second loop runs back from the end value to the start value
};

enum class UpdateMode : std::uint8_t {
    GameTime,  // scaled by the engine's time scale (0 stops it)
    RealTime,  // the clock's time, whatever the time scale
};

struct TweenId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a tween
    friend bool operator==(TweenId, TweenId) = default;
};

class Tween {
public:
    Tween() = default;
    explicit Tween(TweenId id) : m_id(id) {}

    TweenId Id() const { return m_id; }
    // Not yet ended.
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;

    Tween& SetEase(Ease ease);
    // Seconds before the tween starts (only before it has started).
    Tween& SetDelay(double seconds);
    // `loops` runs in all (1: once); -1 loops until killed. The delay comes once, before the first.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value (a rotation: turned further by it).
    Tween& SetRelative(bool relative = true);
    Tween& SetUpdateMode(UpdateMode mode);
    // Once, when the tween reaches its end (not when it is killed without `complete`).
    Tween& OnComplete(std::function<void()> callback);
    // After every step that set a value.
    Tween& OnUpdate(std::function<void()> callback);

    void Pause();
    void Play();
    // Ends the tween; with `complete` it first jumps to its end value and calls OnComplete.
    void Kill(bool complete = false);

protected:
    TweenId m_id;
};

// Tweens, pauses and callbacks on one timeline. A tween added to a sequence is driven by it (its
// own update mode and pause no longer apply) and ends with it; the sequence's loops replay it from
// its start value. Add to a sequence only before its first step.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(TweenId id) : Tween(id) {}

    // At the current end of the timeline.
    Sequence& Append(Tween tween);
    // At the same moment as the tween appended or joined last (at the start when there is none).
    Sequence& Join(Tween tween);
    Sequence& AppendInterval(double seconds);
    // Called when the timeline passes this moment (in either direction: yoyo loops call it again).
    Sequence& AppendCallback(std::function<void()> callback);
};

}  // namespace Vela::Engine
