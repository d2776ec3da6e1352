#pragma once
// The engine's assets: an ordered list of sources (the first that has a path serves it), a cache
// of parsed templates, and the asynchronous loads. One per engine; main thread only, except that
// the sources it hands to workers are read there.
//
// An asynchronous load reads and parses on the engine's worker pool; the main thread only
// completes it (templates) or makes the objects under a per-frame budget (instantiation, scenes).
// Completions are delivered in request order: a load that finishes early waits for the ones asked
// for before it.

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/AssetOperations.h"
#include "engine/assets/AssetSource.h"
#include "engine/core/Engine.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/Result.h"
#include "engine/core/TemplateSource.h"

namespace Vela::Engine {

class AssetLoadRunner;
class Engine;
class WorkerPool;

// How much of a frame the main thread spends making objects of asynchronous loads.
struct LoadBudget {
    double seconds = 0.004;  // <= 0: no time limit
    size_t maxObjects = 0;   // objects (and their fields) per frame; 0: no limit
};

namespace Detail {
// What a background parse shares with the main thread: the worker writes `result` and then sets
// `done`; the main thread reads `result` only after it saw `done`.
struct BackgroundParse : TemplateParse {
    std::string path;
    std::string cacheKey;  // where the main thread keeps the result; empty: not kept
    std::vector<std::shared_ptr<const AssetSource>> sources;
};
}  // namespace Detail

class AssetStore final : public TemplateSource {
public:
    AssetStore(Engine& engine);
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    // Sources. A new source is asked first (so a sandbox or a bundle can shadow the package).
    void AddSource(std::shared_ptr<const AssetSource> source);
    void RemoveSource(const AssetSource& source);
    const std::vector<std::shared_ptr<const AssetSource>>& Sources() const { return m_sources; }

    bool Exists(std::string_view path) const;
    Result<std::string> Read(std::string_view path) const;

    // A parsed template, from the cache or read now. Registered templates win over files.
    Result<std::shared_ptr<const ObjectTemplate>> LoadTemplate(std::string_view path);
    void RegisterTemplate(std::string path, std::shared_ptr<const ObjectTemplate> asset);
    void ClearCache();

    // Reads and parses `path` in the background. `owner` (optional) cancels the load when destroyed.
    std::shared_ptr<TemplateLoad> LoadTemplateAsync(std::string path, Ref<Object> owner = {});
    // Makes the template's objects over as many frames as the budget needs.
    std::shared_ptr<InstantiateOperation> InstantiateAsync(std::shared_ptr<const ObjectTemplate> asset,
                                                           Ref<SceneObject> parent = {},
                                                           std::string rootSuffix = "(Clone)",
                                                           Ref<Object> owner = {});

    // The scene manager's way to scene files; a template in the cache is parsed at once.
    bool TemplateExists(std::string_view path) const override { return Exists(path); }
    Result<std::shared_ptr<const ObjectTemplate>> ReadTemplate(std::string_view path) override {
        return LoadTemplate(path);
    }
    std::shared_ptr<TemplateParse> ParseTemplateInBackground(std::string path) override {
        return StartParse(std::move(path));
    }
    void KeepParsedTemplate(const TemplateParse& parse) override {
        Keep(static_cast<const Detail::BackgroundParse&>(parse));  // made by StartParse
    }
    bool BuildWithinBudget(TemplateBuild& build) override { return StepWithinBudget(build); }

    LoadBudget& Budget() { return m_budget; }
    // Runs `build` until the frame's budget for making objects is spent; true when it is done.
    bool StepWithinBudget(TemplateBuild& build);
    size_t PendingLoads() const { return m_loads.size(); }

    // The engine's asynchronous-load phase.
    void Update();

    // Every live asset object (textures, sprites, bundles...).
    AssetObjects& Objects() { return m_objects; }
    // The background work of bundles (AssetBundle.h).
    AssetLoadRunner& BundleLoads() { return *m_bundleLoads; }

private:
    // Starts a background parse of `path`; a template in the cache is done at once. `Keep` puts a
    // finished parse's template in the cache.
    std::shared_ptr<Detail::BackgroundParse> StartParse(std::string path);
    void Keep(const Detail::BackgroundParse& parse);

    struct Load {
        std::shared_ptr<TemplateLoad> templateLoad;
        std::shared_ptr<InstantiateOperation> instantiate;
        std::shared_ptr<Detail::BackgroundParse> parse;
        std::unique_ptr<TemplateBuild> build;
        ObjectId owner;
        bool hasOwner = false;
    };
    bool OwnerGone(const Load& load) const;
    void CancelLoad(Load& load);
    // Advances the first load; true when it is ready to be delivered.
    bool AdvanceHead(Load& load);
    void Deliver(Load& load);
    std::string CacheKey(std::string_view path) const;

    Engine& m_engine;
    AssetObjects m_objects;
    std::unique_ptr<AssetLoadRunner> m_bundleLoads;
    std::vector<std::shared_ptr<const AssetSource>> m_sources;
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> m_registered;
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> m_cache;
    std::deque<Load> m_loads;
    LoadBudget m_budget;
    // The budget of the current frame, shared by every build that steps in it.
    std::uint64_t m_budgetFrame = 0;
    std::chrono::steady_clock::time_point m_budgetDeadline;
    size_t m_budgetObjectsLeft = 0;
};

}  // namespace Vela::Engine
