#pragma once
// Sources of real time for the engine: a virtual clock that tests advance explicitly, and the
// machine's steady clock for the program.

#include <chrono>

namespace Vela::Engine {

// Moments are sums of frame steps, and ten steps of 0.1 s add up to slightly less than 1 s. Waits
// and invokes count as due this close before their moment, so they fire in the frame a reader
// expects.
inline constexpr double kTimeTolerance = 1e-9;

inline bool IsDue(double now, double moment) {
    return now + kTimeTolerance >= moment;
}

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock was made.
    virtual double Now() const = 0;
    // Waits until `Now()` reaches `time` (the virtual clock jumps there instead).
    virtual void WaitUntil(double time) = 0;
};

class VirtualClock final : public Clock {
public:
    double Now() const override { return m_now; }
    void WaitUntil(double time) override {
        if (time > m_now) m_now = time;
    }
    void Advance(double seconds) { m_now += seconds; }

private:
    double m_now = 0.0;
};

class RealClock final : public Clock {
public:
    double Now() const override;
    void WaitUntil(double time) override;

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace Vela::Engine
