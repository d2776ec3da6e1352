#pragma once
// The dependency graph of a release's bundles, the one asset of the manifest bundle
// ("AssetBundleManifest"). Each bundle lists all its dependencies, direct and indirect, in an order
// where a bundle's own dependencies come before it, so loading them in list order is safe.
// The payload is JSON: {"format":1,"bundles":{"<key>":["<dependency key>",...],...}}.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Result.h"

namespace Vela::Engine {

class AssetBundleManifest : public Asset {
public:
    static constexpr std::string_view kTypeName = "AssetBundleManifest";
    using Graph = std::map<std::string, std::vector<std::string>, std::less<>>;

    // Checks the payload: the format, a list of strings per bundle, no bundle its own dependency,
    // every dependency a listed bundle. Any thread.
    static Result<Graph> Parse(std::string_view json);

    AssetBundleManifest(Graph graph, std::string name) : Asset(std::move(name)), m_graph(std::move(graph)) {}

    // Empty for a bundle the manifest does not list.
    const std::vector<std::string>& GetAllDependencies(std::string_view bundle) const;
    std::vector<std::string> GetAllAssetBundles() const;
    const Graph& Bundles() const { return m_graph; }

private:
    Graph m_graph;
};

}  // namespace Vela::Engine
