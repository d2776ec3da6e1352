/*
 * Measures real time as seconds since the clock object was made.
 */
#include "engine/core/Clock.h"

#include <thread>

namespace Vela::Engine {

double RealClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void RealClock::WaitUntil(double time) {
    // Turns the seconds back into a steady-clock moment; one already past does not sleep.
    auto deadline = m_start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(time));
    std::this_thread::sleep_until(deadline);
}

}  // namespace Vela::Engine
