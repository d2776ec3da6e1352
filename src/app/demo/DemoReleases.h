#pragma once
// The demo's two releases of the sample: the installed package (1.0.0.1, split) and the update the
// server holds (1.0.0.2), packed from a copy with a changed script (the title Client.Start logs),
// a new notice and a large extra file, so the download has something to show.

#include <filesystem>

#include "app/pack/ReleasePacker.h"
#include "engine/core/Result.h"

namespace Vela::App::Demo {

inline constexpr const char* kDemoChannel = "DEMOCHANNEL0001";
inline constexpr const char* kInstalledVersion = "1.0.0.1";
inline constexpr const char* kUpdateVersion = "1.0.0.2";

struct DemoReleases {
    Pack::PackSummary installed;  // folder/v1: package/ is what `vela run --package` takes
    Pack::PackSummary update;     // folder/v2: server/ is what the update server serves
};

// Packs into `folder`/v1 and `folder`/v2 (the changed copy goes to `folder`/source-v2). Fails
// naming the release and the reason.
Engine::Result<DemoReleases> PackDemoReleases(const std::filesystem::path& sample, const std::filesystem::path& folder);

}  // namespace Vela::App::Demo
