#pragma once
// `vela run --stop-at NAME[:N]`: the run ends once the flow reached a named point (the Nth time),
// so scripts and tests need not guess frame counts. The client reports points as log lines:
// the framework's own game start ("GameManager OnResourceInited" is "game-start"), and the
// scripts' "flow point: NAME" lines (the sample reports "sdk-login", "login", "connected",
// "first-window" and "logout"). A script that skips a step says "flow skip: NAME: why".

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Result.h"

namespace Vela::App {

inline constexpr std::string_view kFlowPointPrefix = "flow point: ";
inline constexpr std::string_view kFlowSkipPrefix = "flow skip: ";
inline constexpr std::string_view kGameStartLine = "GameManager OnResourceInited";

struct StopPoint {
    std::string name;
    long count = 1;

    // "first-window" or "game-start:2": a name of 1 to 40 lower-case letters, digits and "-", and
    // a count from 1 to 1000.
    static Engine::Result<StopPoint> Parse(std::string_view text);
    std::string Text() const;
};

// The point a log line reports, or nothing.
std::optional<std::string> FlowPointOf(std::string_view line);

// Counts the reports of one point from the log, on whichever thread logs.
class StopPointWatch {
public:
    explicit StopPointWatch(StopPoint point);
    ~StopPointWatch();
    StopPointWatch(const StopPointWatch&) = delete;
    StopPointWatch& operator=(const StopPointWatch&) = delete;

    bool Reached() const { return m_seen >= m_point.count; }
    const StopPoint& Point() const { return m_point; }

private:
    StopPoint m_point;
    std::atomic<long> m_seen{0};
    Engine::Log::ListenerId m_listener = 0;
};

}  // namespace Vela::App
