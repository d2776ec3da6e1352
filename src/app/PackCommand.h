#pragma once
// `vela pack`: builds a release from a source folder (docs/packing.md) and reports it on stderr.

#include <filesystem>
#include <optional>

#include "app/pack/ReleasePacker.h"

namespace Vela::App {

struct PackCommandOptions {
    Pack::PackOptions pack;  // without the scramble key: it comes from the settings
    std::optional<std::filesystem::path> settings;
    bool scramble = false;
    // The summary (or the error) as one JSON object on stdout, for build pipelines; the
    // warnings and errors still go to stderr as lines.
    bool json = false;
};

// Exit code: 0 packed, 1 failed (one error line, nothing complete-looking left behind).
int RunPack(const PackCommandOptions& options);

}  // namespace Vela::App
