#pragma once
// The dependencies between a release's bundles and the manifest that carries them.
//
// Every bundle's list holds all its dependencies, direct and indirect, in an order where each
// bundle comes after its own dependencies: a depth-first walk in post-order, direct dependencies
// visited in key order, each key once. A loader that loads a list front to back thus never meets
// a bundle before what it needs. A cycle has no such order and is an error naming its bundles.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::App::Pack {

class BundleGraph {
public:
    // Adds a bundle (with no dependencies yet); adding it again changes nothing.
    void AddBundle(const std::string& key);
    // `from` needs `to`. A bundle never depends on itself: such an edge is dropped.
    void AddDependency(const std::string& from, const std::string& to);

    // Every bundle with all its dependencies in load order, keys sorted; fails on a cycle with
    // "bundles depend on each other in a cycle: a.corvel3d -> b.corvel3d -> a.corvel3d".
    Engine::Result<std::map<std::string, std::vector<std::string>>> AllDependencies() const;

private:
    std::map<std::string, std::set<std::string>> m_direct;
};

// The manifest's payload: {"format":1,"bundles":{"<key>":["<dependency>",...],...}} as compact
// UTF-8 JSON, keys sorted.
std::string ManifestJson(const std::map<std::string, std::vector<std::string>>& dependencies);

// The manifest bundle "assetbundles": one entry "AssetBundleManifest" of kind Manifest.
std::string ManifestBundleBytes(const std::map<std::string, std::vector<std::string>>& dependencies);

}  // namespace Vela::App::Pack
