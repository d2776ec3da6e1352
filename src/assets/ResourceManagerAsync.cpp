// The resource manager's work that spreads over frames: asynchronous asset loads sharing one
// bundle load per bundle, bundle loads with their dependencies under the limit of loads in flight,
// level scenes, and unloading.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "assets/PathText.h"
#include "assets/ResourceManager.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/io/FileIO.h"
#include "engine/io/SafePath.h"
#include "update/DownloadUtil.h"

namespace Qorvn {

using Vela::Engine::AssetBundle;
using Vela::Engine::Log;
using Vela::Engine::Object;
using Vela::Engine::Ref;
using Vela::Engine::Task;
using Vela::Engine::TypeInfo;

namespace {

// Cut off in built-in mode, where paths are relative to the resources root:
// "Assets/Resources/Windows/UIRoot" becomes "Windows/UIRoot". Paths without the prefix are used as
// they stand.
constexpr std::string_view kResourcesPrefix = "Assets/Resources/";
constexpr std::string_view kLevelFolder = "assets/res/environments/level/";
// An asynchronous open that produced no bundle is tried again this many times; a damaged file
// does not mend itself, and retrying it for ever would leave its callers waiting for ever.
constexpr int kAsyncOpenAttempts = 3;

// What a download completion (on the download thread) leaves for the waiting task.
struct DownloadOutcome {
    // Stored with release order and read with acquire order, so a waiting task that sees true also
    // sees the final `success`, which is a plain bool written by the other thread.
    std::atomic<bool> done{false};
    bool success = false;  // written before `done`
};

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

// Outside bundle mode the path goes straight to `LoadResourceAsync` and `type` plays no part. In
// bundle mode the path is first mapped to a bundle and an asset name; if no bundle is found,
// `endFun` gets null before this call returns, so callers must be ready for an immediate answer.
void ResourceManager::LoadAsync(std::string_view path, const TypeInfo* type, ObjectCallback endFun,
                                bool pIsNeedGo) {
    if (!useAB) {
        std::string_view rest =
            path.starts_with(kResourcesPrefix) ? path.substr(kResourcesPrefix.size()) : path;
        // `rest` is a view into the caller's text. The copy gives the task its own string, which
        // must last across the frames it waits.
        StartTask(LoadResourceAsync(std::string(rest), std::move(endFun), pIsNeedGo));
        return;
    }
    SPathInfo info = GetPathInfo(path, true);
    if (info.AbPath.empty()) {
        if (endFun) endFun({});
        return;
    }
    // This one spelling of the bundle path keys the request lists, the open requests and the
    // loaded bundles, so `UnloadRes` must build its key the same way to find the bundle again.
    const std::string key = CheckExt(info.AbPath);
    SaveUseAssets(key);
    LoadAsyncStart(key, info.AssetName, type, std::move(endFun), pIsNeedGo);
}

void ResourceManager::LoadAsyncStart(const std::string& abPath, const std::string& assetName,
                                     const TypeInfo* type, ObjectCallback endFun, bool pIsNeedGo) {
    // Without a callback nothing is started, so this cannot be used to load a bundle ahead of
    // time.
    if (!endFun) return;
    LoadAssetRequest request{assetName, type, std::move(endFun), pIsNeedGo};
    // An entry in `m_LoadRequests` means a task is already under way for that bundle. Later
    // requests join its list, so a second task is started only after the first has removed the
    // entry.
    if (auto waiting = m_LoadRequests.find(abPath); waiting != m_LoadRequests.end()) {
        waiting->second.push_back(std::move(request));
        return;
    }
    // The list must exist before the task starts, because `LoadAsyncCreateRequet` looks it up by
    // path and ends without calling anyone if it is gone.
    m_LoadRequests[abPath].push_back(std::move(request));
    StartTask(LoadAsyncCreateRequet(abPath));
}

// Holds back while `loadingCount` has reached `multiLoad`; a limit of zero or less turns this wait
// off. A bundle or asset that fails to load leaves `asset` null, and the waiting callbacks are
// still called with that null.
Task ResourceManager::LoadAsyncCreateRequet(std::string abPath) {
    while (multiLoad > 0 && loadingCount >= multiLoad) co_await Vela::Engine::NextFrame();
    Ref<AssetBundle> bundle;
    // The lambda writes to a local of this coroutine by reference. That holds because the
    // `co_await` keeps the frame alive until `LoadAsyncAB` has delivered its result.
    co_await LoadAsyncAB(abPath, true, [&bundle](Ref<Object> delivered) {
        bundle = Vela::Engine::RefCast<AssetBundle>(delivered);
    });

    auto waiting = m_LoadRequests.find(abPath);
    if (waiting == m_LoadRequests.end()) co_return;
    Ref<Object> asset;
    if (bundle && !waiting->second.front().assetName.empty()) {
        // Read this reference only before the next `co_await`: a request that joins during the
        // wait may make the vector reallocate and leave it dangling.
        const LoadAssetRequest& first = waiting->second.front();
        auto load = bundle->LoadAssetAsync(first.assetName, first.type);
        co_await load;
        if (!load->Succeeded()) Log::Error("LoadAsync: " + load->Error());
        asset = load->Result();
    }
    // The list leaves the table before anyone is called: a callback that asks for an asset of the
    // same bundle starts a new request list instead of joining one that is already being served.
    waiting = m_LoadRequests.find(abPath);
    if (waiting == m_LoadRequests.end()) co_return;
    std::vector<LoadAssetRequest> requests = std::move(waiting->second);
    m_LoadRequests.erase(waiting);
    // Requests with `isNeedGo` get an instance of their own from `CreatGo`; the others share the
    // asset object itself.
    for (LoadAssetRequest& request : requests)
        request.endFun(request.isNeedGo && asset ? Ref<Object>(CreatGo(asset)) : asset);
}

// Loads dependencies first when `IsManualLoad` is set, then fetches the file if the sandbox lacks
// it, then opens it. Dependencies are loaded with the flag off, so they do not expand their own
// lists; the manifest's list already includes the indirect ones. `endFun` receives the bundle, or
// null on failure.
Task ResourceManager::LoadAsyncAB(std::string abPath, bool IsManualLoad, ObjectCallback endFun) {
    if (IsManualLoad) {
        const std::vector<std::string> deps = GetAllDependencies(abPath);
        const int n = static_cast<int>(deps.size());
        // With a limit below two, dependencies load one after another. The windowed branch would
        // never end with a limit of zero, since `loadingCount < multiLoad` could not become true.
        if (n > 0 && multiLoad < 2) {
            for (const std::string& dep : deps) co_await LoadAsyncAB(dep, false, {});
        } else if (n > 0) {
            // Windows of parallel dependency loads, held to `multiLoad` loads in flight.
            struct Counters {
                // Counts loads that have ended, failed ones included, so a dependency that cannot
                // be loaded does not keep the parent waiting or stop it from loading.
                int ok = 0;
                // Loads started and not yet ended. Added to `ok` it gives the number started so
                // far, which is also the position of the next dependency.
                int index = 0;
            };
            auto counters = std::make_shared<Counters>();
            auto finished = [counters](Ref<Object>) {
                ++counters->ok;
                --counters->index;
            };
            while (counters->ok < n) {
                while (loadingCount < multiLoad && counters->index + counters->ok < n) {
                    // With five dependencies, one ended and two in flight, the sum is 3 and
                    // `deps[3]` starts next. When a load ends, `ok` rises as `index` falls, so the
                    // sum stays put and no entry is skipped or started twice.
                    const std::string& dep = deps[static_cast<std::size_t>(counters->index + counters->ok)];
                    ++counters->index;
                    StartTask(LoadAsyncAB(dep, false, finished));
                }
                if (counters->ok < n) co_await Vela::Engine::NextFrame();
            }
        }
    }

    // The slot is taken only after the dependencies have ended. If parents held slots while
    // waiting, ten of them under a limit of ten would leave no room for their dependencies to
    // start, and none would finish.
    ++loadingCount;
    SaveUseAssets(abPath);
    const std::string file = SandboxFileOf(abPath, "LoadAsyncAB");
    auto giveUp = [&] {
        // `UnLoadAllAb` may have reset the count to zero while this load was running, so it is
        // checked before being lowered.
        if (loadingCount > 0) --loadingCount;
        if (endFun) endFun({});
    };
    if (file.empty()) {
        giveUp();
        co_return;
    }
    if (!Vela::Engine::IsFile(file)) {
        if (auto made = Vela::Engine::CreateFolders(std::filesystem::path(file).parent_path()); !made)
            Log::Error("LoadAsyncAB: " + made.Error());
        Vela::DownloadUtil& downloads = Vela::DownloadUtil::GetInstance();
        downloads.SetInfiniteRetry(true);
        // Shared with the completion callback, which runs on the download thread. The callback
        // touches nothing but this record, so the manager's tables stay with the main thread.
        auto outcome = std::make_shared<DownloadOutcome>();
        downloads.DownloadFileAsync(GetWebResPath(abPath), file, false,
                                    [outcome](bool success, const std::string&) {
                                        outcome->success = success;
                                        outcome->done.store(true, std::memory_order_release);
                                    });
        while (!outcome->done.load(std::memory_order_acquire)) co_await Vela::Engine::EndOfFrame();
        if (!outcome->success) {
            Log::Error("LoadAsyncAB failed: " + file);
            giveUp();
            co_return;
        }
        // Recorded only after a successful download, so a failed one leaves no entry for a file
        // that did not arrive.
        AppendDownFile(abPath);
    }

    std::shared_ptr<Vela::Engine::BundleLoad> held;
    int attempts = 0;
    auto loaded = [&] {
        auto found = m_LoadedAssetBundles.find(abPath);
        return found != m_LoadedAssetBundles.end() && found->second;
    };
    while (!loaded()) {
        // In this mode the file is opened within a single call and tried once: the `break` leaves
        // the loop whether or not it worked. After a failure the lookup at the end finds nothing
        // and the caller gets null.
        if (_syncLoadAB) {
            auto bundle = AssetBundle::LoadFromFile(file);
            if (bundle)
                m_LoadedAssetBundles[abPath] = *bundle;
            else {
                Log::Error("LoadAsyncAB _syncLoadAB failed:url=" + file + ",isManual=" +
                           TrueFalse(IsManualLoad) + ",loadingCount=" + std::to_string(loadingCount));
                Log::Error(bundle.Error());
            }
            co_await Vela::Engine::NextFrame();
            break;
        }
        if (!held) {
            // Tasks that need the same bundle wait on one open instead of opening the file twice.
            if (auto shared = abRequests.find(abPath); shared != abRequests.end()) {
                held = shared->second;
            } else {
                held = AssetBundle::LoadFromFileAsync(file);
                abRequests[abPath] = held;
            }
        }
        if (!held->IsDone()) {
            co_await Vela::Engine::NextFrame();
            continue;
        }
        if (Ref<AssetBundle> bundle = held->Bundle()) {
            // Another path may have loaded the same file meanwhile; one copy stays.
            if (loaded() && m_LoadedAssetBundles[abPath] != bundle)
                bundle->Unload(false);
            else
                m_LoadedAssetBundles[abPath] = bundle;
            break;
        }
        Log::Error("LoadAsyncAB failed:abPath=" + abPath + ",isManual=" + TrueFalse(IsManualLoad) +
                   ",loadingCount=" + std::to_string(loadingCount));
        Log::Error(held->Error());
        // The failed open has to leave the table, or the next round would pick it up again.
        // Failures raise `attempts` to 1, 2 and 3, and the third ends the loop with `held` empty.
        abRequests.erase(abPath);
        held.reset();
        if (++attempts >= kAsyncOpenAttempts) break;
    }
    // `held` is still set when the open succeeded, or when the loop ended because the bundle
    // arrived by another route or the synchronous mode was switched on meanwhile.
    if (held) {
        abRequests.erase(abPath);
        // Another path loaded the bundle while this open ran: its copy must not outlive it.
        auto kept = m_LoadedAssetBundles.find(abPath);
        const bool spare =
            held->Bundle() && (kept == m_LoadedAssetBundles.end() || kept->second != held->Bundle());
        if (!held->IsDone() || spare) StartTask(UnloadSpareOpen(held, abPath));
    }
    if (loadingCount > 0) --loadingCount;
    Ref<AssetBundle> result;
    // Looked up afresh because the bundle may have been unloaded, or supplied by another load,
    // during the frames spent waiting.
    if (auto found = m_LoadedAssetBundles.find(abPath); found != m_LoadedAssetBundles.end())
        result = found->second;
    if (endFun) endFun(result);
}

// Template assets are loaded over several frames and stored in `m_builtinAssets`. Other kinds,
// paths already stored and paths that fail the check go through `LoadBuiltinAsset` after one
// frame. A missing asset is logged and delivered as null.
Task ResourceManager::LoadResourceAsync(std::string pPath, ObjectCallback pEndFun, bool pIsNeedGo) {
    Vela::Engine::AssetStore& assets = Vela::Engine::Engine::Instance().Assets();
    Ref<Object> asset;
    const std::string templatePath = pPath + ".template.json";
    // One object per built-in path, as for the synchronous loads.
    auto kept = [&]() -> Ref<Object> {
        auto found = m_builtinAssets.find(pPath);
        return found == m_builtinAssets.end() ? Ref<Object>() : found->second;
    };
    if (Vela::Engine::IsSafeRelativePath(pPath, Vela::Engine::PathForm::Canonical) && !kept() &&
        assets.Exists(templatePath)) {
        auto load = assets.LoadTemplateAsync(templatePath, Ref<Object>(this));
        co_await load;
        asset = kept();  // another load of the path may have finished meanwhile
        if (!asset && load->Succeeded() && load->Asset()) {
            asset = Vela::Engine::MakeAsset<Vela::Engine::TemplateAsset>(load->Asset(),
                                                                         std::string(AssetNameOfPath(pPath)));
            m_builtinAssets[pPath] = asset;
        }
    } else {
        co_await Vela::Engine::NextFrame();
        asset = LoadBuiltinAsset(pPath);
    }
    if (!asset) Log::Error("加载资源没有找到：" + pPath);
    if (!pEndFun) co_return;
    pEndFun(asset && pIsNeedGo ? Ref<Object>(CreatGo(asset)) : asset);
}

void ResourceManager::LoadSceneAsync(std::string sceneName, Vela::Engine::Callback<void()> endFun,
                                     Vela::Engine::Callback<void(float)> progressFunc, bool loadSceneModeSingle) {
    StartTask(
        LoadSceneTask(std::move(sceneName), std::move(endFun), std::move(progressFunc), loadSceneModeSingle));
}

// Loads the scene by name outside bundle mode; otherwise it loads the level bundle and then the
// first scene in it. `onSceneEntered` runs before `endFun`, and the early returns on failure call
// neither.
Task ResourceManager::LoadSceneTask(std::string sceneName, Vela::Engine::Callback<void()> endFun,
                                    Vela::Engine::Callback<void(float)> progressFunc, bool single) {
    using Vela::Engine::LoadSceneMode;
    const LoadSceneMode mode = single ? LoadSceneMode::Single : LoadSceneMode::Additive;
    auto& scenes = Vela::Engine::Engine::Instance().Scenes();
    if (!useAB) {
        auto load = scenes.LoadAsync(sceneName, mode);
        if (!load) co_return;
        while (!load->IsDone()) {
            if (progressFunc) progressFunc(0.5f * load->Progress());
            co_await Vela::Engine::NextFrame();
        }
        co_await Vela::Engine::NextFrame();
        if (onSceneEntered) onSceneEntered();
        if (endFun) endFun();
        co_return;
    }
    const std::string key = CheckExt(std::string(kLevelFolder) + sceneName);
    SaveUseAssets(key);
    Ref<AssetBundle> bundle;
    co_await LoadAsyncAB(key, true, [&bundle](Ref<Object> delivered) {
        bundle = Vela::Engine::RefCast<AssetBundle>(delivered);
    });
    if (!bundle) co_return;
    const std::vector<std::string> paths = bundle->GetAllScenePaths();
    if (paths.empty()) {
        Log::Error("LoadSceneAsync: the level bundle " + key + " holds no scene");
        co_return;
    }
    std::string_view first = AssetNameOfPath(paths.front());
    // Cuts at the first dot, so "city.scene" gives "city". A name without a dot is kept whole,
    // because `substr` accepts `npos` as a length.
    const std::string name(first.substr(0, first.find('.')));
    auto load = scenes.LoadAsync(name, mode);
    if (!load) co_return;
    while (!load->IsDone()) {
        // The bundle load counts as the first half, so the scene's own progress fills the second:
        // 0.4 is reported as 0.7.
        if (progressFunc) progressFunc(0.5f + 0.5f * load->Progress());
        co_await Vela::Engine::NextFrame();
    }
    if (onSceneEntered) onSceneEntered();
    if (endFun) endFun();
    co_await Vela::Engine::NextFrame();
}

Task ResourceManager::UnloadSpareOpen(std::shared_ptr<Vela::Engine::BundleLoad> open, std::string abPath) {
    while (!open->IsDone()) co_await Vela::Engine::NextFrame();
    Ref<AssetBundle> bundle = open->Bundle();
    auto kept = m_LoadedAssetBundles.find(abPath);
    // Checked after the wait because the open may be shared: another task may have put this very
    // bundle in the table, and then it must stay loaded.
    if (bundle && (kept == m_LoadedAssetBundles.end() || kept->second != bundle)) bundle->Unload(false);
}

void ResourceManager::UnLoadScene(std::string_view sceneName, bool) {
    Vela::Engine::Engine::Instance().Scenes().UnloadAsync(sceneName);
}

// Each call starts with an empty `done` set, so a bundle is visited once per call. The last two
// parameters have no effect.
void ResourceManager::UnLoadAB(const std::string& abPath, bool isThorough, bool, bool) {
    std::set<std::string> done;
    UnLoadABOnce(abPath, isThorough, done);
}

void ResourceManager::UnLoadABOnce(const std::string& abPath, bool isThorough, std::set<std::string>& done) {
    // Marked before the dependencies are walked, which is what ends a cycle: with A needing B and
    // B needing A, the second visit to A returns here.
    if (!done.insert(abPath).second) return;
    // Runs before the checks below, so the dependencies of a bundle that is not loaded, or is kept
    // as constant, are still walked.
    for (const std::string& dep : GetAllDependencies(abPath)) UnLoadABOnce(dep, isThorough, done);
    auto loaded = m_LoadedAssetBundles.find(abPath);
    if (loaded == m_LoadedAssetBundles.end()) return;
    if (std::find(m_constABs.begin(), m_constABs.end(), abPath) != m_constABs.end()) return;
    // Fragments match anywhere in the path: "ui/common" keeps "assets/ui/common/icons". An empty
    // fragment would match every path and keep every bundle. `m_constABs`, by contrast, needs the
    // exact key.
    for (const std::string& fragment : m_constABFolders)
        if (abPath.find(fragment) != std::string::npos) return;
    if (loaded->second) loaded->second->Unload(isThorough);
    m_LoadedAssetBundles.erase(loaded);
}

// Takes a bundle path, while `UnloadRes` takes an asset path and finds the bundle through
// `GetPathInfo`.
void ResourceManager::UnloadAssetBundle(std::string_view abPath, bool isThorough) {
    if (!useAB) return;
    if (abPath.empty()) {
        Log::Warning("程序错误:UnloadAssetBundle:abPath=" + std::string(abPath) +
                     ",isThorough=" + TrueFalse(isThorough));
        return;
    }
    UnLoadAB(CheckExt(abPath), isThorough, false, false);
}

void ResourceManager::UnloadRes(std::string_view path, bool isThorough) {
    if (!useAB) return;
    if (path.empty()) {
        Log::Warning("程序错误:UnloadRes:path=" + std::string(path) + ",isThorough=" + TrueFalse(isThorough));
        return;
    }
    SPathInfo info = GetPathInfo(path, true);
    if (!info.AbPath.empty()) UnLoadAB(CheckExt(info.AbPath), isThorough, false, false);
}

void ResourceManager::UnLoadAllAb(bool) {
    if (!useAB) return;
    // The keys are copied because `UnLoadAB` also erases dependencies from the map, which could
    // invalidate the iterator of a loop running over it. A key may be gone by its turn, hence the
    // `count` check.
    std::vector<std::string> keys;
    keys.reserve(m_LoadedAssetBundles.size());
    for (const auto& entry : m_LoadedAssetBundles) keys.push_back(entry.first);
    for (const std::string& key : keys)
        if (m_LoadedAssetBundles.count(key)) UnLoadAB(key, false, false, false);
    // Loads still running will lower the count later, so their decrements must keep the check for
    // a value above zero.
    loadingCount = 0;
}

}  // namespace Qorvn
