#pragma once
// A repeating or counted callback on real time (seconds since the application started).
//
// A timer fires when real time reaches `endTime`, at most once per frame (after a long frame it
// catches up one interval per frame). `count` ≤ 0 means endless; otherwise the timer ends after that
// many firings. Quick timers follow the manager's speed factor `Quick`: the interval is the base
// interval divided by it, and a factor of 0 pauses them.
//
// Timers are shared: the manager's list holds one reference while the timer runs, the creator may
// keep another to `Destroy()` it. Main thread only.

#include <functional>
#include <memory>

namespace Vela {

class TimerManager;

// The callback of a timer: no arguments, no result.
using TimerFunc = std::function<void()>;

class Timer {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Creates a timer and registers it with `TimerManager::GetInstance()`. With `delay` ≤ 0 the
    // timer is destroyed from the start: `func` runs once at once and nothing is registered.
    static std::shared_ptr<Timer> Create(float delay, TimerFunc func, int count, bool isQuick = false,
                                         bool destroyForExitScene = false);
    // Use `Create`; the key keeps construction (and with it registration) in one place.
    Timer(Passkey, float delay, TimerFunc func, int count, bool isQuick, bool destroyForExitScene);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Ends the timer: it leaves the manager's list at once and never fires again.
    void Destroy();
    bool IsDestroy() const { return m_destroyed; }
    // Re-reads the manager's speed factor (quick timers only; others keep their interval).
    void Init();
    // Per-frame step, called by `TimerManager::Tick()`: fires when `endTime` has come.
    void Tick();

    bool IsPaused() const { return m_paused; }

    float startTime = 0;  // start of the current interval
    float endTime = 0;    // the next firing
    int num = 0;          // firings left; ≤ 0: endless
    float delay = 0;      // the current interval
    TimerFunc func;
    bool isQuick = false;
    bool destroyForExitScene = false;
    TimerManager* timerManager = nullptr;  // null when never registered or the manager is gone

private:
    friend class TimerManager;
    void CallFunc();
    // `timerManager` when it is still the live manager (the pointer may outlive a manager that was
    // reset in tests).
    TimerManager* LiveManager() const;

    float m_baseDelay = 0;  // the interval given at creation
    bool m_destroyed = false;
    bool m_paused = false;
    float m_pauseStart = 0;
};

}  // namespace Vela
