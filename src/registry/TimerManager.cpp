/*
 * Holds the timer list and the pointer to the single instance, which the constructor sets and the
 * destructor clears, whoever owns the object. `Tick` walks the live list, while `SetQuick` and
 * `ExitScene` walk a copy.
 */
#include "registry/TimerManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"

namespace Vela {
namespace {

TimerManager* g_instance = nullptr;
// The instance made by GetInstance(); it lives until the process ends (or ResetForTests).
std::unique_ptr<TimerManager> g_created;

}  // namespace

TimerManager::TimerManager() {
    if (g_instance) throw std::logic_error("单件实例错误");
    g_instance = this;
}

TimerManager::~TimerManager() {
    // Timers kept by their creators lose the pointer here, so a later `Destroy` does not reach a
    // dead manager.
    for (auto& timer : m_timers)
        if (timer->timerManager == this) timer->timerManager = nullptr;
    m_timers.clear();
    if (g_instance == this) g_instance = nullptr;
}

TimerManager& TimerManager::GetInstance() {
    // The constructor itself sets `g_instance`, so the pointer is valid on the next line.
    if (!g_instance) g_created = std::make_unique<TimerManager>();
    return *g_instance;
}

TimerManager* TimerManager::Existing() {
    return g_instance;
}

void TimerManager::ResetForTests() {
    g_created.reset();
}

void TimerManager::AddTimer(std::shared_ptr<Timer> timer) {
    if (!timer || std::find(m_timers.begin(), m_timers.end(), timer) != m_timers.end()) return;
    m_timers.push_back(std::move(timer));
}

void TimerManager::RemoveTimer(const Timer& timer) {
    auto found =
        std::find_if(m_timers.begin(), m_timers.end(), [&](const auto& t) { return t.get() == &timer; });
    if (found != m_timers.end()) m_timers.erase(found);
}

void TimerManager::Tick() {
    // Position and size are checked anew each round because callbacks may add or remove timers,
    // which would invalidate iterators. A timer added during the walk is reached in the same walk.
    for (size_t i = 0; i < m_timers.size(); ++i) {
        // Held here: the step may remove the timer (or empty the list) while it runs.
        std::shared_ptr<Timer> timer = m_timers[i];
        timer->Tick();
    }
}

void TimerManager::SetQuick(float quick) {
    // NaN compares false with `quick < 0`, so it needs the `isfinite` test.
    if (!std::isfinite(quick) || quick < 0) {
        Engine::Log::Error("TimerManager: speed factor must be 0 or more, refused " + std::to_string(quick));
        return;
    }
    m_quick = quick;
    const auto timers = m_timers;
    for (auto& timer : timers) timer->Init();
}

void TimerManager::ExitScene() {
    // `Destroy` erases from `m_timers`, so the loop runs over a copy, which also keeps each timer
    // alive.
    const auto timers = m_timers;
    for (auto& timer : timers)
        if (timer->destroyForExitScene) timer->Destroy();
}

void TimerManager::Dispose() {
    m_timers.clear();
}

}  // namespace Vela
