/*
 * Builds a release in memory as a list of named files. Each fixture bundle is written out while
 * its dependencies are noted in a JSON graph under the same key. That graph becomes the manifest
 * bundle, added after the bundles it describes; resPath.txt and the loose files follow.
 */
#include "BundleRelease.h"

#include <nlohmann/json.hpp>

namespace Qorvn::Testing {

using Vela::Engine::BundleAssetKind;
using Vela::Engine::BundleWriter;

std::string TemplateNamed(const std::string& name) {
    return nlohmann::json{{"name", name}}.dump();
}

Vela::Testing::Release BundleRelease(const std::vector<FixtureBundle>& bundles, const std::string& resPath,
                                     std::vector<Vela::Testing::ReleaseFile> loose) {
    Vela::Testing::Release release;
    // Made an object explicitly, so a release without bundles lists {} and not null.
    nlohmann::json graph = nlohmann::json::object();
    for (const FixtureBundle& bundle : bundles) {
        BundleWriter writer;
        writer.SetSceneBundle(bundle.scenes);
        for (const FixtureAsset& asset : bundle.assets) writer.Add(asset.name, asset.kind, asset.payload);
        release.files.push_back({bundle.key, writer.Bytes()});
        graph[bundle.key] = bundle.deps;
    }
    BundleWriter manifest;
    manifest.Add("AssetBundleManifest", BundleAssetKind::Manifest,
                 nlohmann::json{{"format", 1}, {"bundles", graph}}.dump());
    release.files.push_back({"assetbundles", manifest.Bytes()});
    release.files.push_back({"resPath.txt", resPath});
    for (auto& file : loose) release.files.push_back(std::move(file));
    return release;
}

}  // namespace Qorvn::Testing
