#pragma once
// `vela demo`: the whole client flow on one command, with nothing set up: the sample game packed
// as an installed package (1.0.0.1, split) and as an update (1.0.0.2, a changed script and notice
// and a large extra file), the update served by the embedded static server (as `vela serve`), the
// game's development server started when this build has it (`vela devserver`), and the client run
// from an empty sandbox through the update, the game start and the scripts' flow to the logout,
// after which the same client checks again (versions equal, nothing downloaded) and runs the
// scripts afresh up to their first window. Prints what each stage did and took.

#include <filesystem>
#include <optional>

namespace Vela::App {

struct DemoOptions {
    std::optional<std::filesystem::path> sample;  // the sample's source; default sample/ here or in the source tree
    bool json = false;                            // the result as JSON on stdout
    bool keep = false;                            // keep the demo's folder
    std::optional<std::filesystem::path> screenshot;  // a PNG of the last frame (the second first window)
    std::filesystem::path program;                // argv[0], when /proc/self/exe cannot be read
};

// Exit code: 0 the whole flow ran (steps this build lacks count as skipped), 1 a stage failed,
// 130 / 143 after SIGINT / SIGTERM.
int RunDemo(const DemoOptions& options);

}  // namespace Vela::App
