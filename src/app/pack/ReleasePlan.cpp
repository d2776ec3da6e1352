#include "app/pack/ReleasePlan.h"

#include <set>
#include <utility>

#include "app/pack/AssetKinds.h"
#include "engine/core/LogText.h"
#include "engine/io/SafePath.h"

namespace Vela::App::Pack {
namespace {

std::string Quoted(std::string_view text) {
    return Engine::QuotedForLog(text, 400);
}

// The names the release and the client's sandbox use for themselves.
bool IsReservedName(std::string_view path) {
    static constexpr std::string_view kReserved[] = {
        kManifestFile, kResPathFile, "files.txt", "baseFile.txt", "ver.txt", "full.txt", "downfile.txt"};
    for (std::string_view name : kReserved)
        if (path == name) return true;
    return false;
}

class Planner {
public:
    explicit Planner(const BuildRules& rules) : m_rules(rules) {}

    Engine::Status Add(const SourceFile& file) {
        auto placed = m_rules.Place(file.path);
        if (!placed) return Engine::Failure{placed.Error()};
        Placement& placement = *placed;
        if (placement.base) plan.anyBase = true;
        switch (placement.kind) {
            case PlacementKind::Excluded:
                return {};
            case PlacementKind::Builtin:
                plan.builtin.push_back({file, placement.target, placement.base});
                return {};
            case PlacementKind::Loose:
                if (!Engine::IsSafeRelativePath(placement.target, Engine::PathForm::Canonical))
                    return Engine::Failure{"the file " + Quoted(file.path) + " has no release path"};
                if (Engine::Status claimed = Claim(placement.target, file.path); !claimed) return claimed;
                plan.loose.push_back({file, placement.target, placement.base});
                return {};
            case PlacementKind::Bundle:
                return AddToBundle(file, placement);
        }
        return {};
    }

    ReleasePlan plan;

private:
    Engine::Status AddToBundle(const SourceFile& file, const Placement& placement) {
        const std::string& key = placement.target;
        auto [at, added] = plan.bundles.try_emplace(key);
        if (added) {
            if (Engine::Status claimed = Claim(key, file.path); !claimed) return claimed;
            m_firstByDefault[key] = placement.byDefault;
        }
        PlannedBundle& bundle = at->second;
        const Engine::BundleAssetKind kind = AssetKindOf(file.path);
        const bool scene = kind == Engine::BundleAssetKind::Scene;
        if (!bundle.entries.empty() && scene != bundle.scenes) {
            const std::string& first = bundle.entries.front().source.path;
            const std::string& sceneFile = scene ? file.path : first;
            const std::string& otherFile = scene ? first : file.path;
            // The defaults name a scene's bundle after its path and other files' after their
            // folder, so "Town.scene.json" and the files of the folder "Town/" meet in one bundle.
            if (placement.byDefault && m_firstByDefault[key])
                return Engine::Failure{"the scene " + Quoted(sceneFile) + " and the file " +
                                       Quoted(otherFile) + " both go to the bundle " + Quoted(key) +
                                       " by default (a scene to the bundle of its path, another file to the "
                                       "bundle of its folder), but a bundle with a scene holds only scenes: "
                                       "give one of them a rule in bundles.json that places it elsewhere"};
            return Engine::Failure{"the bundle " + Quoted(key) + " would hold the scene " +
                                   Quoted(sceneFile) + " and the other asset " + Quoted(otherFile) +
                                   "; a bundle with a scene holds only scenes"};
        }
        bundle.scenes = scene;
        bundle.base = bundle.base || placement.base;
        bundle.entries.push_back({file, placement.entryName, kind});
        plan.bundleOfSource[file.path] = key;
        if (key != kScriptBundle) {
            ResPathLine line{AssetPathOf(file.path), key, AssetNameOf(file.path)};
            auto [owner, fresh] = m_assetPaths.try_emplace(line.assetPath, file.path);
            if (!fresh)
                return Engine::Failure{"the assets " + Quoted(owner->second) + " and " + Quoted(file.path) +
                                       " would share the asset path " + Quoted(line.assetPath) +
                                       " in resPath.txt; rename one of them"};
            // The client finds an asset of a bundle by its name, ignoring case, and takes the
            // first entry of that name that can make the type asked for: a second one of the same
            // kind could never be loaded, one of another kind only by a load that names its type.
            auto [named, unique] =
                m_assetNames.try_emplace({key, LowerAscii(line.assetName)}, NamedAsset{file.path, kind});
            if (!unique) {
                const std::string otherName = AssetNameOf(named->second.source);
                const std::string names = otherName == line.assetName
                                              ? "the asset name " + Quoted(line.assetName)
                                              : "the asset names " + Quoted(otherName) + " and " +
                                                    Quoted(line.assetName) + " (the same, case ignored)";
                const std::string both = "the assets " + Quoted(named->second.source) + " and " +
                                         Quoted(file.path) + " of the bundle " + Quoted(key) +
                                         " would share " + names + ", by which the client finds them";
                if (named->second.kind == kind)
                    return Engine::Failure{both +
                                           ", so only the first could be loaded; rename one of them or place "
                                           "it in another bundle"};
                plan.warnings.push_back(both +
                                        "; being of different kinds, the second loads only by a load "
                                        "that names its type");
            }
            plan.resPaths.push_back(std::move(line));
        }
        return {};
    }

    // Takes release path `path` for the source file `source`.
    Engine::Status Claim(const std::string& path, const std::string& source) {
        if (IsReservedName(path))
            return Engine::Failure{"the file " + Quoted(source) + " would be released as " + Quoted(path) +
                                   ", a name the release keeps for its own file"};
        auto [owner, fresh] = m_releasePaths.try_emplace(path, source);
        if (!fresh)
            return Engine::Failure{"the files " + Quoted(owner->second) + " and " + Quoted(source) +
                                   " would both be released as " + Quoted(path)};
        return {};
    }

    const BuildRules& m_rules;
    std::map<std::string, std::string> m_releasePaths;  // release path -> the source that took it
    std::map<std::string, std::string> m_assetPaths;    // resPath.txt key -> its source
    // (bundle key, lower-cased asset name) -> the source that took the name in that bundle
    struct NamedAsset {
        std::string source;
        Engine::BundleAssetKind kind;
    };
    std::map<std::pair<std::string, std::string>, NamedAsset> m_assetNames;
    std::map<std::string, bool> m_firstByDefault;  // bundle key -> its first file was placed by default
};

}  // namespace

Engine::Result<ReleasePlan> PlanRelease(const std::vector<SourceFile>& files, const BuildRules& rules) {
    Planner planner(rules);
    for (const SourceFile& file : files) {
        if (file.path == kBuildFileName) continue;
        if (Engine::Status added = planner.Add(file); !added) return Engine::Failure{added.Error()};
    }
    const ReleasePlan& plan = planner.plan;
    // An empty release would replace a good one with nothing the client could start.
    if (plan.bundles.empty() && plan.loose.empty() && plan.builtin.empty())
        return Engine::Failure{
            "the source holds no file to pack once the rules of bundles.json are applied "
            "(every file is excluded, or bundles.json is the only one)"};
    return std::move(planner.plan);
}

}  // namespace Vela::App::Pack
