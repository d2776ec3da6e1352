#pragma once
// The one component that turns an asset path such as "Assets/Resources/Windows/UIRoot" into a
// loaded asset. Registered at boot under "ResourceManager" and reachable as `Instance`.
//
// Until `Initialize` switches bundle mode on (when the resource check has finished), loads come
// from the installed package's built-in resources. In bundle mode an asset path is looked up in
// "resPath.txt" to find its bundle; bundles are loaded from the sandbox with their dependencies
// (the manifest bundle "assetbundles"), and a bundle missing from the sandbox is downloaded from
// the update server first and recorded in "downfile.txt".
//
// Paths from the lists, the asset map and the scripts are outside input: a bundle path, asset path
// or image key that would leave the sandbox is refused with a log line and an empty result.
//
// Main thread only, except `AppendDownFile` (serialised by its lock) and the download completions
// of remote images, which only move records between lists under their lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/AssetTypes.h"
#include "assets/ResPathTable.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Task.h"
#include "registry/Base.h"
#include "update/DownFileMerge.h"

namespace Vela::Engine {
class SceneObject;
class Texture2D;
class Sprite;
}  // namespace Vela::Engine

namespace Qorvn {

class ResourceManager : public Vela::Base {
public:
    static constexpr std::string_view kTypeName = "ResourceManager";
    static inline Vela::Engine::Ref<ResourceManager> Instance;
    // Guards appends to "downfile.txt", whichever thread makes them; the update check's merge
    // of the same file holds it too.
    static inline std::mutex& m_DownFileLock = Vela::Scence::Launch::DownFileLock;
    // Given to scripts; the manager does not use it.
    static std::mutex writeFileLock;
    // Guards the two lists of asynchronous image requests.
    static std::mutex m_DownPngFinshLock;
    // Called when a level scene has finished loading, before the loader's completion callback
    // (the scene switcher's preparation; set by the boot module, which sees both modules).
    static inline std::function<void()> onSceneEntered;

    void OnCreate() override;
    void OnUpdate() override;

    // --- Paths --------------------------------------------------------------------------------
    static std::string PathCombineRes(std::string_view p);
    static std::string PathCombineStream(std::string_view p);
    static std::string GetWebResPath(std::string_view p);
    std::string GetAbPathName(std::string_view name) const;
    static std::string GetConfigFileFullPath(std::string_view name);
    static std::string LoadConfig(std::string_view name);
    std::string CheckExt(std::string_view abPath) const;

    // --- Bundle mode and the tables -------------------------------------------------------------
    void Initialize();
    void InitResPath();
    void RefreshDicFiles();
    SPathInfo GetPathInfo(std::string_view abPath, bool assetName);
    std::vector<std::string> GetAllDependencies(std::string_view abPath) const;
    void ClearHasLoadMainfestAB();

    // --- Synchronous loads ----------------------------------------------------------------------
    // `pType` null loads any asset; the scene-object type with `pIsNeedGo` gives an instance.
    Vela::Engine::Ref<Vela::Engine::Object> Load(std::string_view pPath, const Vela::Engine::TypeInfo* pType,
                                                 bool pIsNeedGo);
    Vela::Engine::Ref<Vela::Engine::AssetBundle> LoadAB(std::string_view abPath, bool IsManualLoad);
    void LoadAllDependenAB(std::string_view abPath);
    static Vela::Engine::Ref<Vela::Engine::SceneObject> CreatGo(
        Vela::Engine::Ref<Vela::Engine::Object> pAssetObj);
    bool CheckResExists(std::string_view pPath);
    void AppendDownFile(std::string_view szName);
    void AddConstAbPath(std::string_view pPath);
    void AddConstAbFolderPath(std::string_view pPath);
    void SaveUseAssets(std::string_view pAbPath);
    void PrintUseAssets();
    void UpdateLogLev(std::int32_t lev);
    static std::int32_t GetTextureWidth(Vela::Engine::Ref<Vela::Engine::Texture2D> pTex);
    static std::int32_t GetTextureHeight(Vela::Engine::Ref<Vela::Engine::Texture2D> pTex);

    // --- Asynchronous loads, scenes, unloading ---------------------------------------------------
    void LoadAsync(std::string_view path, const Vela::Engine::TypeInfo* type, ObjectCallback endFun,
                   bool pIsNeedGo);
    void LoadAsyncStart(const std::string& abPath, const std::string& assetName,
                        const Vela::Engine::TypeInfo* type, ObjectCallback endFun, bool pIsNeedGo);
    Vela::Engine::Task LoadAsyncCreateRequet(std::string abPath);
    Vela::Engine::Task LoadAsyncAB(std::string abPath, bool IsManualLoad, ObjectCallback endFun);
    Vela::Engine::Task LoadResourceAsync(std::string pPath, ObjectCallback pEndFun, bool pIsNeedGo);
    void LoadSceneAsync(std::string sceneName, Vela::Engine::Callback<void()> endFun,
                        Vela::Engine::Callback<void(float)> progressFunc, bool loadSceneModeSingle);
    void UnLoadScene(std::string_view sceneName, bool async);
    void UnloadAssetBundle(std::string_view abPath, bool isThorough);
    void UnloadRes(std::string_view path, bool isThorough = false);
    void UnLoadAllAb(bool force = true);
    void UnLoadAB(const std::string& abPath, bool isThorough, bool IsManual, bool force);
    void SetSyncLoadAB(bool syncLoadAB) { _syncLoadAB = syncLoadAB; }

    // --- Remote images ----------------------------------------------------------------------------
    void SyncLoadPng(std::string_view pPath, bool pIsNeedSprite, ObjectCallback pFinshCB);
    void AsyncLoadPng(std::string_view pPath, bool pIsNeedSprite, ObjectCallback pFinshCB);
    void SyncStartLoadPng(const std::string& pPathName, bool pIsNeedSprite, const ObjectCallback& pFinshCB);
    Vela::Engine::Task AsyncStartLoadPng(std::string pPathName, bool pIsNeedSprite, ObjectCallback pFinshCB);
    bool IsNeedDownLoad(const std::string& pPath, const std::string& pResName, bool pIsNeedSprite,
                        ObjectCallback pFinshCB);
    void DownFinshAsyncLoadPngCB(bool pIsFinsh, const std::string& pInfo);
    static Vela::Engine::Ref<Vela::Engine::Sprite> Texture2DToSprite(
        Vela::Engine::Ref<Vela::Engine::Texture2D> pTex);
    // Drops the image requests; a download that completes later no longer touches this manager.
    void OnDestroy() override;

    // --- State ------------------------------------------------------------------------------------
    bool useAB = false;
    bool logAssets = false;
    std::string extName = ".corvel3d";
    Vela::Engine::Ref<Vela::Engine::AssetBundle> m_mainfestAB;
    Vela::Engine::Ref<Vela::Engine::AssetBundleManifest> m_AssetBundleManifest;
    std::unordered_map<std::string, SPathInfo> resPathList;
    std::unordered_map<std::string, std::string> m_DicFilesInfo;
    std::map<std::string, Vela::Engine::Ref<Vela::Engine::AssetBundle>, std::less<>> m_LoadedAssetBundles;
    std::vector<std::string> m_constABs;
    std::vector<std::string> m_constABFolders;
    std::vector<std::string> usedAssets;
    bool m_SyncDownSucess = false;

    std::map<std::string, std::vector<LoadAssetRequest>, std::less<>> m_LoadRequests;
    std::map<std::string, std::shared_ptr<Vela::Engine::BundleLoad>, std::less<>> abRequests;
    std::int32_t multiLoad = 10;
    std::int32_t loadingCount = 0;
    bool _syncLoadAB = true;

    DownLoadFileInfo m_SyncDownLoadPngInfo;
    std::vector<DownLoadFileInfo> m_AsyncDownLoadPngInfo;
    std::vector<DownLoadFileInfo> m_AsyncDownPngFinsh;

private:
    // Waits for an open whose bundle another path loaded meanwhile, and unloads that spare copy
    // (it took no objects), so it stays no asset source.
    Vela::Engine::Task UnloadSpareOpen(std::shared_ptr<Vela::Engine::BundleLoad> open, std::string abPath);

    // `UnLoadAB` for `abPath` and its dependencies, each bundle taken once: the manifest's lists
    // hold the indirect dependencies already, and a damaged manifest may even name a cycle.
    void UnLoadABOnce(const std::string& abPath, bool isThorough, std::set<std::string>& done);

    // Built-in assets already made, by their path below the resources root.
    std::map<std::string, Vela::Engine::Ref<Vela::Engine::Object>, std::less<>> m_builtinAssets;

    // The sandbox file of a relative path, or empty (logged) when the path would leave the sandbox.
    std::string SandboxFileOf(std::string_view relative, std::string_view what) const;
    Vela::Engine::Ref<Vela::Engine::Object> LoadBuiltin(std::string_view pPath);
    // A built-in asset below the resources root (template, PNG picture, text), or null, unlogged.
    Vela::Engine::Ref<Vela::Engine::Object> LoadBuiltinAsset(const std::string& shortPath);
    Vela::Engine::Task LoadSceneTask(std::string sceneName, Vela::Engine::Callback<void()> endFun,
                                     Vela::Engine::Callback<void(float)> progressFunc, bool single);
    Vela::Engine::Ref<Vela::Engine::Object> Deliverable(Vela::Engine::Ref<Vela::Engine::Object> asset,
                                                        const Vela::Engine::TypeInfo* type, bool isNeedGo);
    void StartFinishedImageLoads();
};

}  // namespace Qorvn
