#pragma once
// The process-wide list of running timers, stepped once per frame by the per-frame driver, and the
// speed factor `Quick` that quick timers follow.
//
// One instance exists at a time. `GetInstance()` creates it on first use; constructing a second
// one is a programming error and throws std::logic_error("单件实例错误"). Main thread only.

#include <memory>
#include <vector>

#include "registry/Timer.h"

namespace Vela {

class TimerManager {
public:
    // Becomes the instance; throws std::logic_error("单件实例错误") when one already exists.
    TimerManager();
    // Empties the list; the timers it held forget this manager.
    ~TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    // The instance, created when there is none.
    static TimerManager& GetInstance();
    // The instance, or null when there is none (never creates one).
    static TimerManager* Existing();
    // Tests only: destroys the instance `GetInstance()` created, so the next test starts with an
    // empty list and `Quick` = 1. An instance constructed directly stays its owner's business.
    static void ResetForTests();

    // Adds a timer to the end of the list (a timer already listed stays where it is).
    void AddTimer(std::shared_ptr<Timer> timer);
    void RemoveTimer(const Timer& timer);
    // Per-frame step: walks the list by position and steps every timer. A timer that ends during
    // the walk leaves the list at once, so the one after it moves up and is stepped next frame.
    void Tick();

    float Quick() const { return m_quick; }
    // Sets the speed factor and re-initialises every timer. 0 pauses the quick timers; a negative
    // or non-finite factor is refused with an error (it would make their intervals meaningless).
    void SetQuick(float quick);

    void EnterScene() {}
    // Destroys every timer marked `destroyForExitScene`.
    void ExitScene();
    // Empties the list.
    void Dispose();

    const std::vector<std::shared_ptr<Timer>>& Timers() const { return m_timers; }

private:
    std::vector<std::shared_ptr<Timer>> m_timers;
    float m_quick = 1;
};

}  // namespace Vela
