/*
 * Fires one callback by comparing real time with `endTime`. `Create` builds a timer, fits it to
 * the current speed factor and lists it; from then on the manager's step calls `Tick`, which moves
 * the interval on, runs the callback and counts down. `Init` freezes or rescales the time left
 * when the factor changes. `Init` and `Destroy` reach the manager through `LiveManager`, so a
 * timer may outlive it.
 */
#include "registry/Timer.h"

#include <exception>
#include <string>

#include "registry/TimerManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Vela {
namespace {

float Now() {
    return static_cast<float>(Engine::Engine::Instance().RealTimeSinceStartup());
}

}  // namespace

std::shared_ptr<Timer> Timer::Create(float delay, TimerFunc func, int count, bool isQuick,
                                     bool destroyForExitScene) {
    auto timer =
        std::make_shared<Timer>(Passkey{}, delay, std::move(func), count, isQuick, destroyForExitScene);
    if (delay <= 0) {
        timer->m_destroyed = true;
        timer->CallFunc();
        return timer;
    }
    timer->timerManager = &TimerManager::GetInstance();
    timer->Init();
    timer->timerManager->AddTimer(timer);
    return timer;
}

Timer::Timer(Passkey, float delay, TimerFunc func, int count, bool isQuick, bool destroyForExitScene)
    : func(std::move(func)), isQuick(isQuick), destroyForExitScene(destroyForExitScene) {
    if (delay <= 0) return;
    m_baseDelay = this->delay = delay;
    num = count;
    startTime = Now();
    endTime = startTime + delay;
}

void Timer::Destroy() {
    m_destroyed = true;
    if (TimerManager* manager = LiveManager()) manager->RemoveTimer(*this);
}

void Timer::Init() {
    TimerManager* manager = LiveManager();
    if (!isQuick || !manager || m_destroyed) return;
    const float quick = manager->Quick();
    const float now = Now();
    if (quick == 0) {
        // Only the first zero factor records the time; a repeated one must not move the start of
        // the pause.
        if (!m_paused) {
            m_pauseStart = now;
            m_paused = true;
        }
        return;
    }
    if (m_paused) {
        // Shifts the firing by the length of the pause, which restores the time that was left when
        // it began.
        endTime += now - m_pauseStart;
        m_paused = false;
    }
    // The time left until the next firing scales with the interval.
    const float oldDelay = delay;
    // Derived from the base interval, so successive factors do not multiply. With a base of 10 and
    // 6 seconds left, factor 2 gives an interval of 5 and 3 seconds left.
    delay = m_baseDelay / quick;
    endTime = now + (endTime - now) * delay / oldDelay;
}

void Timer::Tick() {
    const float now = Now();
    if (m_paused || endTime > now) return;
    startTime = endTime;
    // Counts from the planned time, not from `now`, so late frames do not add drift. It comes
    // before the callback so that a factor change made there rescales the new interval.
    endTime += delay;
    if (!m_destroyed) CallFunc();
    if (num >= 1) {
        // Counted after the callback: a count of 3 goes to 2, 1 and 0, and the third firing ends
        // the timer.
        --num;
        if (num == 0) Destroy();
    }
}

void Timer::CallFunc() {
    if (!func) return;
    // A failing callback must not break the frame's step over the other timers.
    try {
        func();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("TimerError: ") + e.what());
        Engine::Log::Error(e.what());
    } catch (...) {
        Engine::Log::Error("TimerError: unknown exception");
    }
}

TimerManager* Timer::LiveManager() const {
    return timerManager && timerManager == TimerManager::Existing() ? timerManager : nullptr;
}

}  // namespace Vela
