#pragma once
// Builds a complete release from a source folder (docs/packing.md): the bundles, the manifest
// "assetbundles", resPath.txt, the loose files and the lists, once in the update server's layout
// and once as an installed package.
//
//   OUT/server/<channel>/Android/assetbundles/   every release file, files.txt, baseFile.txt, ver.txt
//   OUT/package/streaming/                       the release (the base subset when split), the lists
//   OUT/package/resources/                       the source's Builtin/ files as they are
//
// Everything is built in a staging folder inside OUT and moved into place only when the whole
// release stands, both trees or neither (ReleaseSwap.h), with ver.txt written last in each tree: a
// pack that fails leaves no complete-looking release behind, and the one from an earlier pack stays
// as it was. One pack at a time writes into an OUT (a lock held on the folder); each pack
// first finishes a swap that a killed one cut short and removes the staging folders killed packs
// left. The same source and options give the same bytes in every file.
//
// Templates and scenes are read with the engine's template reader against the type registry, which
// must be the client's and frozen before the first pack (TemplateCheck.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::App::Pack {

inline constexpr std::string_view kDefaultChannel = "DEMOCHANNEL0001";

struct PackOptions {
    std::filesystem::path source;
    std::filesystem::path out;
    std::string version;
    std::string channel = std::string(kDefaultChannel);
    // The package carries only the base subset.
    bool split = false;
    // Set: every bundle file (not the manifest) is scrambled with this 15-character key.
    std::optional<std::string> scrambleKey;
    // Threads hashing the release files; 0: DefaultHashThreads().
    unsigned hashThreads = 0;
    // Called after each rename of the final swap (tests kill the process there).
    std::function<void(std::size_t renames)> afterSwapRename;
};

struct PackSummary {
    std::size_t bundles = 0;  // without the manifest
    std::size_t looseFiles = 0;
    std::size_t builtinFiles = 0;
    std::size_t releaseFiles = 0;  // files.txt's lines
    std::size_t baseFiles = 0;     // baseFile.txt's lines
    std::uint64_t releaseBytes = 0;
    std::filesystem::path serverFolder;   // OUT/server/<channel>/Android/assetbundles
    std::filesystem::path packageFolder;  // OUT/package
    // What the release holds that will not work as the source seems to mean (a bundled asset
    // naming a loose file, which the client cannot load by that path), in a stable order.
    std::vector<std::string> warnings;
};

Engine::Result<PackSummary> PackRelease(const PackOptions& options);

// What killed packs left in `out` (PackRelease does this first, holding the lock): a swap cut short
// is finished from its journal, so OUT holds the release that pack was putting in place, whole;
// then every staging folder is removed.
Engine::Status CleanUpKilledPacks(const std::filesystem::path& out);

}  // namespace Vela::App::Pack
