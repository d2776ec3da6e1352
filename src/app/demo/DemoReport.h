#pragma once
// What a demo did: its stages in order (each ran, was skipped because this build lacks a piece,
// or failed), the downloads of both checks, the messages exchanged with the game server and the
// round-trip delay; told as a short summary for people or as JSON for programs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vela::App::Demo {

enum class StageStatus { Ok, Skipped, Failed };

struct Stage {
    std::string name;
    StageStatus status = StageStatus::Ok;
    double seconds = 0;  // what the stage took
    std::string detail;  // what it did, or why it was skipped or failed
};

struct Downloads {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

struct DemoReport {
    std::vector<Stage> stages;
    Downloads firstCheck;   // what the update server sent during the first run
    Downloads secondCheck;  // and during the second
    std::optional<double> messagesSent, messagesReceived, roundTripMs;
    double seconds = 0;
    std::string folder;  // kept with --keep
    std::string error;   // the failure, when one stage failed

    bool Ok() const { return error.empty(); }
    Stage& Add(std::string name, StageStatus status, double seconds, std::string detail);
    // A few lines: one per stage, then the figures.
    std::string Summary() const;
    // One JSON object.
    std::string Json() const;
};

}  // namespace Vela::App::Demo
