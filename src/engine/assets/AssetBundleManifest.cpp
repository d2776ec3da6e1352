/*
 * Turns the manifest's JSON into a checked map from bundle name to dependency list and answers
 * lookups in it. Parse is static and returns either a whole graph or the first problem found, so a
 * manifest object can be built from a graph that has passed the checks.
 */
#include "engine/assets/AssetBundleManifest.h"

#include <nlohmann/json.hpp>

#include "engine/core/LogText.h"

namespace Vela::Engine {

Result<AssetBundleManifest::Graph> AssetBundleManifest::Parse(std::string_view json) {
    auto fail = [](const std::string& why) { return Failure{"the bundle manifest is not usable: " + why}; };
    // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) return fail("it is not JSON");
    if (!doc.is_object() || !doc.contains("format") || doc["format"] != 1) return fail("it is not format 1");
    auto bundles = doc.find("bundles");
    if (bundles == doc.end() || !bundles->is_object()) return fail("it has no \"bundles\" object");
    Graph graph;
    for (auto& [key, deps] : bundles->items()) {
        if (!deps.is_array()) return fail("the dependencies of " + QuotedForLog(key) + " are not a list");
        // Indexing creates the entry even when the list is empty, so a bundle without dependencies
        // still counts as listed.
        std::vector<std::string>& list = graph[key];
        list.reserve(deps.size());
        for (auto& dep : deps) {
            if (!dep.is_string()) return fail("a dependency of " + QuotedForLog(key) + " is not a text");
            const std::string& name = dep.get_ref<const std::string&>();
            if (name == key) return fail(QuotedForLog(key) + " depends on itself");
            list.push_back(name);
        }
    }
    // This check waits for the full graph because a bundle may name one that appears later, as in
    // {"a":["b"],"b":[]}.
    for (const auto& [key, deps] : graph)
        for (const std::string& dep : deps)
            if (!graph.count(dep))
                return fail(QuotedForLog(key) + " depends on " + QuotedForLog(dep) +
                            ", which it does not list");
    return graph;
}

const std::vector<std::string>& AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    // The result is a reference, so an unknown bundle needs an empty list that outlives the call.
    static const std::vector<std::string> none;
    auto found = m_graph.find(bundle);
    return found == m_graph.end() ? none : found->second;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> keys;
    keys.reserve(m_graph.size());
    // The map is ordered, so the names come out sorted rather than in the order of the JSON.
    for (const auto& entry : m_graph) keys.push_back(entry.first);
    return keys;
}

}  // namespace Vela::Engine
