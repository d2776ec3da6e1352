#pragma once
// What a release will hold, decided before any byte is written: every source file placed by the
// build rules, and the plan refused as a whole when two files would land on one release path, a
// file would take a name the release keeps for itself, a scene bundle would hold other assets, two
// assets would share one resPath.txt key or one asset name in one bundle, or no file is left to
// pack.

#include <map>
#include <string>
#include <vector>

#include "app/pack/BuildRules.h"
#include "app/pack/ReleaseLists.h"
#include "app/pack/SourceTree.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Result.h"

namespace Vela::App::Pack {

// The release's own files, at its root.
inline constexpr std::string_view kManifestFile = "assetbundles";
inline constexpr std::string_view kManifestEntry = "AssetBundleManifest";
inline constexpr std::string_view kResPathFile = "resPath.txt";

struct PlannedEntry {
    SourceFile source;
    std::string name;  // in the bundle
    Engine::BundleAssetKind kind = Engine::BundleAssetKind::Text;
};

struct PlannedBundle {
    std::vector<PlannedEntry> entries;  // in source order
    bool base = false;                  // holds a file marked base
    bool scenes = false;                // holds scenes (and then only scenes)
};

struct PlannedFile {
    SourceFile source;
    std::string target;  // the release path (loose) or the built-in path
    bool base = false;
};

struct ReleasePlan {
    std::map<std::string, PlannedBundle> bundles;  // by key
    std::vector<PlannedFile> loose;
    std::vector<PlannedFile> builtin;
    std::vector<ResPathLine> resPaths;
    // The bundle of every source file that went into one, for the dependencies.
    std::map<std::string, std::string> bundleOfSource;
    bool anyBase = false;
    // What the release will hold that may not work as the source seems to mean; the pack goes on.
    std::vector<std::string> warnings;
};

// Plans the release of `files` (as ListSourceFiles gives them); the build file at the source root
// is not part of it.
Engine::Result<ReleasePlan> PlanRelease(const std::vector<SourceFile>& files, const BuildRules& rules);

}  // namespace Vela::App::Pack
