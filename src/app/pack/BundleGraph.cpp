/*
 * Collects which bundle needs which in one sorted map, turns that into full dependency lists in
 * load order and writes the lists as manifest JSON. Edges go in first; AllDependencies then
 * searches the map for a cycle, and only a graph without one reaches the post-order walk, whose
 * order would mean nothing on a cycle. Sorted maps and sets make the result independent of the
 * order in which edges were added.
 */
#include "app/pack/BundleGraph.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/assets/BundleFile.h"

namespace Vela::App::Pack {
namespace {

// Unseen must stay first, since the mark map gives a new key the value zero. Open means the key is
// on the current path.
enum class Mark { Unseen, Open, Done };

class CycleCheck {
public:
    explicit CycleCheck(const std::map<std::string, std::set<std::string>>& direct) : m_direct(direct) {}

    // Empty when there is no cycle; otherwise the message.
    std::string Find() {
        for (const auto& [key, needs] : m_direct)
            if (std::string cycle = Visit(key); !cycle.empty()) return cycle;
        return {};
    }

private:
    std::string Visit(const std::string& key) {
        Mark& mark = m_marks[key];
        if (mark == Mark::Done) return {};
        if (mark == Mark::Open) {
            std::string text = "bundles depend on each other in a cycle: ";
            // An Open key is on m_path, so the search finds it. Starting there drops the way in:
            // path x, a, b and key a give "a -> b -> a".
            auto start = std::find(m_path.begin(), m_path.end(), key);
            for (auto it = start; it != m_path.end(); ++it) text += *it + " -> ";
            return text + key;
        }
        mark = Mark::Open;
        m_path.push_back(key);
        if (auto found = m_direct.find(key); found != m_direct.end())
            for (const std::string& need : found->second)
                if (std::string cycle = Visit(need); !cycle.empty()) return cycle;
        m_path.pop_back();
        m_marks[key] = Mark::Done;
        return {};
    }

    const std::map<std::string, std::set<std::string>>& m_direct;
    std::map<std::string, Mark> m_marks;
    std::vector<std::string> m_path;
};

void PostOrder(const std::map<std::string, std::set<std::string>>& direct, const std::string& key,
               std::set<std::string>& seen, std::vector<std::string>& order) {
    auto found = direct.find(key);
    if (found == direct.end()) return;
    // If a needs b and c, and b needs c, the list for a is c, b: c goes in under b and is skipped
    // later.
    for (const std::string& need : found->second) {
        if (!seen.insert(need).second) continue;
        PostOrder(direct, need, seen, order);
        order.push_back(need);
    }
}

}  // namespace

void BundleGraph::AddBundle(const std::string& key) {
    m_direct[key];
}

void BundleGraph::AddDependency(const std::string& from, const std::string& to) {
    // The needed bundle gets an entry of its own too, so each name in a list is also a key.
    AddBundle(to);
    if (from != to) m_direct[from].insert(to);
}

Engine::Result<std::map<std::string, std::vector<std::string>>> BundleGraph::AllDependencies() const {
    if (std::string cycle = CycleCheck(m_direct).Find(); !cycle.empty()) return Engine::Failure{cycle};
    std::map<std::string, std::vector<std::string>> all;
    for (const auto& [key, needs] : m_direct) {
        std::set<std::string> seen{key};
        PostOrder(m_direct, key, seen, all[key]);
    }
    return all;
}

std::string ManifestJson(const std::map<std::string, std::vector<std::string>>& dependencies) {
    nlohmann::ordered_json bundles = nlohmann::ordered_json::object();
    for (const auto& [key, needs] : dependencies) bundles[key] = needs;
    nlohmann::ordered_json manifest;
    manifest["format"] = 1;
    manifest["bundles"] = std::move(bundles);
    return manifest.dump();
}

std::string ManifestBundleBytes(const std::map<std::string, std::vector<std::string>>& dependencies) {
    Engine::BundleWriter writer;
    writer.Add("AssetBundleManifest", Engine::BundleAssetKind::Manifest, ManifestJson(dependencies));
    return writer.Bytes();
}

}  // namespace Vela::App::Pack
