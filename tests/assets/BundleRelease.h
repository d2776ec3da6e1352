#pragma once
// Bundle releases for the resource manager's tests: bundles made with the engine's writer, the
// manifest bundle "assetbundles" with the dependency lists, resPath.txt, and files.txt with real
// MD5s, as the packer lays them out. Written into a sandbox, onto a local update server, or both.

#include <string>
#include <vector>

#include "engine/assets/BundleFile.h"
#include "support/ReleaseFolder.h"

namespace Qorvn::Testing {

struct FixtureAsset {
    std::string name;  // entry name in the bundle
    Vela::Engine::BundleAssetKind kind;
    std::string payload;
};

struct FixtureBundle {
    std::string key;  // "ui/main.corvel3d"
    std::vector<FixtureAsset> assets;
    std::vector<std::string> deps;  // every dependency, in load order
    bool scenes = false;
};

// The bundles, "assetbundles", "resPath.txt" (`resPath` as given) and any loose files.
Vela::Testing::Release BundleRelease(const std::vector<FixtureBundle>& bundles, const std::string& resPath,
                                     std::vector<Vela::Testing::ReleaseFile> loose = {});

// A template of one root object named `name`.
std::string TemplateNamed(const std::string& name);

}  // namespace Qorvn::Testing
