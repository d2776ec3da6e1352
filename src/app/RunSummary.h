#pragma once
// What a run did, told in one line at its end: what the package extraction put into the sandbox,
// what the download passes fetched (files, bytes, time) and whether the game started. Read off the
// check's shared state after each frame, as the console reads it; the game counts as started once
// its root UI "UIRoot" stands. It reports the flow points "extracted", "download" (a pass began)
// and "downloaded" (a pass fetched its last file) to the log as it sees them (StopPoint.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Vela::Scence::Launch {
class ResCheckData;
}

namespace Vela::App {

class RunSummary {
public:
    explicit RunSummary(std::filesystem::path sandbox) : m_sandbox(std::move(sandbox)) {}

    // After each frame; `now` in seconds of real time.
    void AfterFrame(const Scence::Launch::ResCheckData& info, double now);
    // "extracted 12 files (3.40 MB) from the package; downloaded 2 files (2.05 MB) in 8.3 s; the
    // game started".
    std::string Line() const;

private:
    std::filesystem::path m_sandbox;
    bool m_extractionSeen = false;
    std::optional<std::size_t> m_extractedFiles;
    std::uint64_t m_extractedBytes = 0;
    struct Pass {
        double start = 0;
        double end = 0;
        std::int64_t lastFinished = -1;  // the bytes of the files before the one in flight
        std::int64_t done = 0;
        std::size_t files = 0;
    };
    void EndPass(double now, bool complete, std::int64_t needed);

    std::optional<Pass> m_pass;  // the download pass under way
    std::size_t m_files = 0;     // of the passes that ended
    std::int64_t m_bytes = 0;
    double m_seconds = 0;
    bool m_started = false;
};

}  // namespace Vela::App
