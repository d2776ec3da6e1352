/*
 * Finds the first source that has a path, parses templates from it and caches them, and runs a
 * queue of asynchronous loads. LoadTemplateAsync and InstantiateAsync append to m_loads; Update
 * then drops the loads whose owner is gone and delivers from the front for as long as the head is
 * ready. Parsing happens on a worker, which shares only a BackgroundParse with the main thread,
 * while objects are made on the main thread within a budget that all builds of a frame draw on.
 */
#include "engine/assets/AssetStore.h"

#include "engine/assets/AssetLoadRunner.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneObject.h"
#include "engine/core/WorkerPool.h"

namespace Vela::Engine {
namespace {

// The worker's half of a background parse: the first source that has the path serves it.
void ParseInBackground(Detail::BackgroundParse& parse) {
    const AssetSource* serving = nullptr;
    for (auto& source : parse.sources) {
        if (parse.cancelled.load(std::memory_order_relaxed)) break;
        // The choice is final: if this source has the path but its Read fails, later sources are
        // not tried.
        if (source->Exists(parse.path)) {
            serving = source.get();
            break;
        }
    }
    // Tested again because a cancelled search leaves the loop with `serving` null, which would
    // otherwise be reported as a missing asset.
    if (parse.cancelled.load(std::memory_order_relaxed)) {
        parse.result = Failure{"cancelled"};
    } else if (!serving) {
        parse.result = Failure{"no asset " + QuotedForLog(parse.path) + " in any source"};
    } else if (auto bytes = serving->Read(parse.path); !bytes) {
        parse.result = Failure{bytes.Error()};
    } else {
        parse.progress.store(0.5f, std::memory_order_relaxed);
        auto parsed = ObjectTemplate::Parse(*bytes, serving->Describe() + ": " + parse.path);
        if (parsed)
            parse.result = std::make_shared<const ObjectTemplate>(std::move(*parsed));
        else
            parse.result = Failure{parsed.Error()};
    }
    parse.progress.store(1.0f, std::memory_order_relaxed);
    parse.done.store(true, std::memory_order_release);
}

}  // namespace

AssetStore::AssetStore(Engine& engine)
    : m_engine(engine), m_bundleLoads(std::make_unique<AssetLoadRunner>(engine)) {
    m_sources.push_back(FolderSource::PackageResources());
}

AssetStore::~AssetStore() {
    for (Load& load : m_loads) CancelLoad(load);
    // The runner goes before the asset objects, so its unfinished jobs are flagged as cancelled by
    // the time the objects are released.
    m_bundleLoads.reset();
    m_objects.ReleaseAll();
}

// The cache is keyed by the serving source (CacheKey), so a new source that shadows a path gives
// it a new key: what other sources served stays cached across bundle loads and unloads. Only the
// entries the removed source served go with it.
void AssetStore::AddSource(std::shared_ptr<const AssetSource> source) {
    if (source) m_sources.insert(m_sources.begin(), std::move(source));
}

void AssetStore::RemoveSource(const AssetSource& source) {
    std::erase_if(m_sources, [&](const auto& s) { return s.get() == &source; });
    // The "|" closes the description, so removing "sandbox /data" does not also drop the entries
    // of "sandbox /data2".
    const std::string prefix = source.Describe() + "|";
    std::erase_if(m_cache, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

bool AssetStore::Exists(std::string_view path) const {
    // Registered templates count here but not in Read, which asks the sources only: a path known
    // only by registration exists, yet has no bytes to read.
    if (m_registered.count(path)) return true;
    return std::any_of(m_sources.begin(), m_sources.end(), [&](const auto& s) { return s->Exists(path); });
}

Result<std::string> AssetStore::Read(std::string_view path) const {
    for (auto& source : m_sources)
        if (source->Exists(path)) return source->Read(path);
    return Failure{"no asset " + QuotedForLog(path) + " in any source"};
}

std::string AssetStore::CacheKey(std::string_view path) const {
    // The serving source's current description: a source whose folder moved serves anew.
    for (auto& source : m_sources)
        if (source->Exists(path)) return source->Describe() + "|" + std::string(path);
    // Empty means that no source has the path. LoadTemplate fails on it, and Keep caches nothing
    // under it.
    return {};
}

Result<std::shared_ptr<const ObjectTemplate>> AssetStore::LoadTemplate(std::string_view path) {
    VELA_ASSERT_MAIN_THREAD();
    if (auto found = m_registered.find(path); found != m_registered.end()) return found->second;
    const std::string key = CacheKey(path);
    if (key.empty()) return Failure{"no asset " + QuotedForLog(path) + " in any source"};
    if (auto found = m_cache.find(key); found != m_cache.end()) return found->second;
    Detail::BackgroundParse parse;
    parse.path = std::string(path);
    parse.sources = m_sources;
    ParseInBackground(parse);  // here, on the main thread: the same steps without the wait
    // Failures are not cached, so the next call searches the sources again.
    if (!parse.result) return Failure{parse.result.Error()};
    m_cache.emplace(key, *parse.result);
    return *parse.result;
}

void AssetStore::RegisterTemplate(std::string path, std::shared_ptr<const ObjectTemplate> asset) {
    m_registered[std::move(path)] = std::move(asset);
}

void AssetStore::ClearCache() {
    m_cache.clear();
    m_registered.clear();
}

std::shared_ptr<Detail::BackgroundParse> AssetStore::StartParse(std::string path) {
    VELA_ASSERT_MAIN_THREAD();
    auto parse = std::make_shared<Detail::BackgroundParse>();
    parse->path = std::move(path);
    parse->sources = m_sources;  // a snapshot: the worker never reads the store
    // Completes the parse on the spot, with no worker involved; `done` is set last, as the worker
    // does it.
    auto ready = [&](std::shared_ptr<const ObjectTemplate> asset) {
        parse->result = std::move(asset);
        parse->progress = 1.0f;
        parse->done = true;
        return parse;
    };
    // Returns before cacheKey is set, so Keep will not copy a registered template into the file
    // cache.
    if (auto found = m_registered.find(parse->path); found != m_registered.end()) return ready(found->second);
    parse->cacheKey = CacheKey(parse->path);
    // An empty key finds nothing, since entries are stored under non-empty keys only; the worker
    // then reports the missing path.
    if (auto found = m_cache.find(parse->cacheKey); found != m_cache.end()) return ready(found->second);
    m_engine.Workers().Submit([parse] { ParseInBackground(*parse); });
    return parse;
}

// Even a cached template goes through the queue, so the operation completes in an Update and not
// inside this call.
std::shared_ptr<TemplateLoad> AssetStore::LoadTemplateAsync(std::string path, Ref<Object> owner) {
    auto operation = std::make_shared<TemplateLoad>();
    Load load;
    load.templateLoad = operation;
    load.parse = StartParse(std::move(path));
    load.owner = owner.Id();
    load.hasOwner = static_cast<bool>(owner);
    m_loads.push_back(std::move(load));
    return operation;
}

std::shared_ptr<InstantiateOperation> AssetStore::InstantiateAsync(
    std::shared_ptr<const ObjectTemplate> asset, Ref<SceneObject> parent, std::string rootSuffix,
    Ref<Object> owner) {
    VELA_ASSERT_MAIN_THREAD();
    auto operation = std::make_shared<InstantiateOperation>();
    // Fails at once without being queued, so it does not wait for earlier loads.
    if (!asset) {
        operation->Fail("nothing to instantiate");
        return operation;
    }
    Load load;
    load.instantiate = operation;
    load.build = std::make_unique<TemplateBuild>(std::move(asset), parent, std::move(rootSuffix));
    load.owner = owner.Id();
    load.hasOwner = static_cast<bool>(owner);
    m_loads.push_back(std::move(load));
    return operation;
}

bool AssetStore::StepWithinBudget(TemplateBuild& build) {
    using Clock = std::chrono::steady_clock;
    // The first build step of a frame renews the budget, and the deadline counts from that moment,
    // not from the start of the frame. A changed m_budget takes effect at the next renewal.
    if (m_budgetFrame != m_engine.FrameCount()) {
        m_budgetFrame = m_engine.FrameCount();
        m_budgetDeadline = m_budget.seconds > 0
                               ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(m_budget.seconds))
                               : Clock::time_point::max();
        m_budgetObjectsLeft = m_budget.maxObjects > 0 ? m_budget.maxObjects : SIZE_MAX;
    }
    // Small slices, so the clock is read often enough to keep to the time budget.
    constexpr size_t kSlice = 32;
    while (!build.Done() && m_budgetObjectsLeft > 0 && Clock::now() < m_budgetDeadline) {
        // With maxObjects at 50 the slices are 32 and then 18. The clock is read between slices,
        // so one slice can run past the deadline.
        const size_t slice = std::min(kSlice, m_budgetObjectsLeft);
        build.Step(slice);
        m_budgetObjectsLeft -= slice;
    }
    return build.Done();
}

bool AssetStore::OwnerGone(const Load& load) const {
    return load.hasOwner && !ObjectTable::Instance().Resolve(load.owner);
}

// The worker polls the flag only before it reads, so a parse further along runs on; its own
// shared_ptr keeps the BackgroundParse alive after the reset here.
void AssetStore::CancelLoad(Load& load) {
    if (load.parse) load.parse->cancelled = true;
    if (load.build) load.build->Cancel();
    load.build.reset();
    load.parse.reset();
    if (load.templateLoad && !load.templateLoad->IsDone()) load.templateLoad->Cancel();
    if (load.instantiate && !load.instantiate->IsDone()) load.instantiate->Cancel();
}

// A load holds either templateLoad with parse, or instantiate with build. The first kind is only
// polled; the second does its work right here.
bool AssetStore::AdvanceHead(Load& load) {
    if (load.templateLoad) return load.parse->done.load(std::memory_order_acquire);
    return StepWithinBudget(*load.build);
}

void AssetStore::Keep(const Detail::BackgroundParse& parse) {
    // emplace leaves an existing entry alone: when two loads of one path overlap, the first
    // delivered stays cached and the second still hands out its own template.
    if (!parse.cacheKey.empty() && parse.result) m_cache.emplace(parse.cacheKey, *parse.result);
}

void AssetStore::Deliver(Load& load) {
    if (load.templateLoad) {
        // Cached before Finish, so a callback that asks for the same path can find it there.
        Keep(*load.parse);
        if (load.parse->result)
            load.templateLoad->Finish(*load.parse->result);
        else
            load.templateLoad->Fail(load.parse->result.Error());
    } else {
        load.instantiate->Finish(load.build->Roots());
    }
}

void AssetStore::Update() {
    // Bundle jobs complete outside the queue and may overtake template loads requested earlier.
    m_bundleLoads->Update();
    // Loads whose owner is gone are cancelled wherever they are in the queue.
    for (auto it = m_loads.begin(); it != m_loads.end();) {
        if (OwnerGone(*it)) {
            Load cancelled = std::move(*it);
            it = m_loads.erase(it);
            CancelLoad(cancelled);
        } else {
            ++it;
        }
    }
    // Completions in request order: only the head may complete, and objects are made only for
    // the head. A finished load leaves the queue before its callbacks run, so they may queue more.
    while (!m_loads.empty() && AdvanceHead(m_loads.front())) {
        // Several loads can complete in one frame: when a build finishes, the next head goes on
        // with what is left of the budget.
        Load done = std::move(m_loads.front());
        m_loads.pop_front();
        Deliver(done);
    }
    for (Load& load : m_loads) {
        // Scaled so that a parse which is finished but still waiting behind others shows 0.99, and
        // one that has just read its file 0.495.
        if (load.templateLoad)
            load.templateLoad->SetProgress(load.parse->progress.load(std::memory_order_relaxed) * 0.99f);
        else
            load.instantiate->SetProgress(load.build->Progress());
    }
}

}  // namespace Vela::Engine
