/*
 * Builds the two packages a demo update runs between. PackDemoReleases packs the sample as it is,
 * then MakeUpdateSource changes a copy of it, and that copy is packed under the higher version.
 * The sample itself is only read by the copy step. The first failure ends the work and leaves what
 * was already written in the folder.
 */
#include "app/demo/DemoReleases.h"

#include <cstring>
#include <random>

#include "app/ClientAssembly.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"

namespace Vela::App::Demo {
namespace {

// Large enough that the progress moves for a few seconds at the demo server's rate, small enough
// for a demo well under a minute.
constexpr std::size_t kExtraBytes = 16 * 1024 * 1024;

// Both releases share the channel and the split setting, so their options differ just in source,
// target and version.
Pack::PackOptions PackOf(const std::filesystem::path& source, const std::filesystem::path& out, const char* version) {
    Pack::PackOptions pack;
    pack.source = source;
    pack.out = out;
    pack.version = version;
    pack.channel = kDemoChannel;
    pack.split = true;
    return pack;
}

Engine::Status MakeUpdateSource(const std::filesystem::path& sample, const std::filesystem::path& source) {
    std::error_code ec;
    // Without an overwrite option the copy fails on a file that already exists, so the target
    // should be new.
    std::filesystem::copy(sample, source, std::filesystem::copy_options::recursive, ec);
    if (ec) return Engine::Failure{"cannot copy the sample to " + Engine::PathForLog(source) + ": " + ec.message()};
    const std::filesystem::path main = source / "Lua/Main.lua";
    auto script = Engine::ReadFile(main);
    if (!script) return Engine::Failure{script.Error()};
    const std::string before = "Title = \"Vela sample\"";
    const std::size_t at = script->find(before);
    // A sample without this exact text is refused, or the update would be packed with an unchanged
    // title.
    if (at == std::string::npos) return Engine::Failure{Engine::PathForLog(main) + " sets no Title = \"Vela sample\""};
    script->replace(at, before.size(), "Title = \"Vela sample, updated to 1.0.0.2\"");
    if (auto written = Engine::WriteFileAtomic(main, *script); !written) return written;
    if (auto written = Engine::WriteFileAtomic(source / "config/notice.txt",
                                               "Welcome: this notice arrived with update 1.0.0.2.\n");
        !written)
        return written;
    // Random bytes: they do not compress, so the download takes its time.
    std::mt19937_64 random(std::random_device{}());
    std::string extra(kExtraBytes, '\0');
    // Eight bytes per turn; 16 MiB is a multiple of 8, so 2097152 turns fill the string to its
    // end.
    for (std::size_t i = 0; i + 8 <= extra.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(extra.data() + i, &word, 8);
    }
    return Engine::WriteFileAtomic(source / "config/update-extra.bin", extra);
}

}  // namespace

Engine::Result<DemoReleases> PackDemoReleases(const std::filesystem::path& sample, const std::filesystem::path& folder) {
    UseClientTypes();
    auto installed = Pack::PackRelease(PackOf(sample, folder / "v1", kInstalledVersion));
    if (!installed) return Engine::Failure{"the sample as 1.0.0.1: " + installed.Error()};
    if (auto source = MakeUpdateSource(sample, folder / "source-v2"); !source) return Engine::Failure{source.Error()};
    auto update = Pack::PackRelease(PackOf(folder / "source-v2", folder / "v2", kUpdateVersion));
    if (!update) return Engine::Failure{"the update as 1.0.0.2: " + update.Error()};
    return DemoReleases{std::move(*installed), std::move(*update)};
}

}  // namespace Vela::App::Demo
