#pragma once
// `vela run`: boots the client headless on an installed-package folder and a sandbox folder.

#include <filesystem>
#include <optional>
#include <string>

#include "app/StopPoint.h"

namespace Vela::App {

struct RunOptions {
    std::filesystem::path package;   // installed-package folder (resources/, streaming/)
    std::filesystem::path sandbox;   // writable data folder; created when missing
    std::string url;                 // update-server base URL; when set, overrides the settings' WebUrl
    std::optional<std::filesystem::path> settings;
    std::optional<long> frames;      // stop after this many frames
    std::optional<double> seconds;   // stop after this much real time
    std::optional<std::filesystem::path> logFile;
    bool trace = false;              // log boot steps: registrations, scene loads, timer ticks
    std::optional<std::filesystem::path> screenshot;  // a PNG of the screen is written here
    std::optional<long> screenshotFrame;              // after this frame (default: the last one)
    std::optional<bool> confirmUpdate;  // the update prompt: --yes true, --no false, unset: ask or decline
    long retries = 0;                   // network errors answered with a retry (--retry N)
    std::optional<double> retryDelay;   // seconds before each retry (--retry-delay); unset: 1, doubling to 30
    bool quiet = false;                 // the console shows only warnings and errors
    int screenWidth = 1280;             // the screen the client lays out and the screenshot shows
    int screenHeight = 720;
    std::optional<StopPoint> stopAt;    // end the run once the flow reached this point (--stop-at)
};

// The boot scene that `vela run` loads first; the package's file of that name wins over the
// built-in one (a "GameManager" object with the entry component, and the world camera).
inline constexpr const char* kBootSceneName = "Boot";

// Exit codes beyond the update monitor's: stopped by a signal after a clean stop, as shells count it.
inline constexpr int kExitInterrupted = 130;  // SIGINT
inline constexpr int kExitTerminated = 143;   // SIGTERM
// The run ended (the client quit, a limit was reached) before the point of --stop-at.
inline constexpr int kExitStopPointMissed = 6;

// Runs until the client quits, a limit is reached or SIGINT/SIGTERM arrives. The update-server URL
// comes from `url`, the environment or the settings file (see AppSettings::Load); with none of
// them the run does not start. The resource check is shown on standard output and its questions
// answered as `options` say (UpdateMonitor.h). Returns the exit code: 0 after a normal end, 1 when
// the run could not start or the sandbox cannot be written (the error is logged),
// UpdateMonitor::kExitDeclined after a declined update, UpdateMonitor::kExitNetworkError after a
// network error without retries left, UpdateMonitor::kExitUnanswered when a limit was reached while
// a question waited, kExitStopPointMissed when the run ended before `stopAt`, kExitInterrupted /
// kExitTerminated after a signal.
int RunClient(const RunOptions& options);

}  // namespace Vela::App
