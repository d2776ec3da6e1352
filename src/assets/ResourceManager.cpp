/*
 * Resolves asset paths and loads what they name, either from bundle files in the sandbox or, while
 * useAB is off, from the built-in resources. Initialize switches to bundles and reads the
 * manifest, the asset map and the file list that later calls depend on. Load then maps a path to a
 * bundle and asset name, LoadAB brings in the dependencies and downloads a bundle file that is
 * absent, and Deliverable decides between the asset and a scene copy. Loaded bundles and built-in
 * assets are kept in maps for reuse. The paths used are collected on the side and written out by
 * PrintUseAssets.
 */
#include "assets/ResourceManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "assets/PathText.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BuiltinResources.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneObject.h"
#include "engine/io/FileIO.h"
#include "engine/io/SafePath.h"
#include "engine/render/Texture2D.h"
#include "registry/AppConst.h"
#include "update/DownloadUtil.h"
#include "update/ResPaths.h"

namespace Qorvn {

using Vela::Engine::Log;
using Vela::Engine::Object;
using Vela::Engine::Ref;
using Vela::Engine::TypeInfo;
using Vela::Engine::TypeOf;
using Vela::Scence::Launch::ResPaths;
namespace fs = std::filesystem;

std::mutex ResourceManager::writeFileLock;
std::mutex ResourceManager::m_DownPngFinshLock;

namespace {

// LoadBuiltin strips this prefix and handles nothing outside it; paths under the atlas prefix
// below give null without a log entry.
constexpr std::string_view kResourcesPrefix = "Assets/Resources/";
constexpr std::string_view kAtlasPrefix = "Assets/art/ui/atlas";
constexpr std::string_view kUsedAssetsLog = "使用过的资源.txt";

}  // namespace

void ResourceManager::OnCreate() {
    // IconAtlas reaches the manager through this static reference, so icons can be loaded only
    // once it is set.
    Instance = Ref<ResourceManager>(this);
    logAssets = true;
}

void ResourceManager::OnUpdate() {
    StartFinishedImageLoads();
}

// --- Paths ------------------------------------------------------------------------------------

std::string ResourceManager::PathCombineRes(std::string_view p) {
    return ResPaths::InSandbox(p);
}
std::string ResourceManager::PathCombineStream(std::string_view p) {
    return ResPaths::InPackage(p);
}
std::string ResourceManager::GetWebResPath(std::string_view p) {
    return ResPaths::WebUrl(p);
}
// Makes no check of its own; SandboxFileOf tests the path before calling this.
std::string ResourceManager::GetAbPathName(std::string_view name) const {
    return PathCombineRes(AsciiLowered(name));
}
std::string ResourceManager::GetConfigFileFullPath(std::string_view name) {
    return PathCombineRes("config/" + std::string(name));
}

// A refused name, a failed read and an empty file all return the empty string; only the first two
// leave a log entry.
std::string ResourceManager::LoadConfig(std::string_view name) {
    if (!Vela::Engine::IsSafeRelativePath(name)) {
        Log::Error("LoadConfig: refused " + Vela::Engine::QuotedForLog(name) +
                   ", which would leave the config folder");
        return {};
    }
    auto text = Vela::Engine::ReadFile(GetConfigFileFullPath(name));
    if (!text) {
        Log::Error("LoadConfig: " + text.Error());
        return {};
    }
    return std::move(*text);
}

// With the extension set by Initialize, "UI/Main" becomes "ui/main.corvel3d", and a path that
// already ends in it is only lower-cased. The result is the key for the manifest, the loaded
// bundles and the download address.
std::string ResourceManager::CheckExt(std::string_view abPath) const {
    std::string key = AsciiLowered(abPath);
    if (!key.ends_with(extName)) key += extName;
    return key;
}

// An empty result means the path was refused, and LoadAB stops on it. `what` names the calling
// operation in the log.
std::string ResourceManager::SandboxFileOf(std::string_view relative, std::string_view what) const {
    if (!Vela::Engine::IsSafeRelativePath(relative)) {
        Log::Error(std::string(what) + ": refused " + Vela::Engine::QuotedForLog(relative) +
                   ", a path that would leave the sandbox");
        return {};
    }
    return GetAbPathName(relative);
}

// --- Bundle mode and the tables -----------------------------------------------------------------

void ResourceManager::Initialize() {
    // Set before anything is read and not taken back on failure: from here on Load uses bundles
    // even if the manifest could not be loaded.
    useAB = true;
    extName = ".corvel3d";
    // Comes before the manifest bundle is loaded, so the key is in place for the first bundle read
    // here.
    Vela::Engine::AssetBundle::SetScrambleKey(Vela::AppConst::BundleScrambleKey());
    const std::string manifestFile = PathCombineRes("assetbundles");
    if (Vela::Engine::IsFile(manifestFile)) {
        // A repeated Initialize lets go of the former manifest bundle before it loads the file
        // again.
        if (m_mainfestAB) ClearHasLoadMainfestAB();
        auto bytes = Vela::Engine::ReadFile(manifestFile);
        auto bundle =
            bytes
                ? Vela::Engine::AssetBundle::LoadFromMemory(std::move(*bytes), manifestFile)
                : Vela::Engine::Result<Ref<Vela::Engine::AssetBundle>>(Vela::Engine::Failure{bytes.Error()});
        if (!bundle) {
            Log::Error("Initialize: " + bundle.Error());
        } else {
            m_mainfestAB = *bundle;
            m_AssetBundleManifest = Vela::Engine::RefCast<Vela::Engine::AssetBundleManifest>(
                m_mainfestAB->LoadAsset("AssetBundleManifest", &TypeOf<Vela::Engine::AssetBundleManifest>()));
        }
        // Needs only the manifest file to exist: the asset map is read even when the bundle in it
        // failed to load.
        InitResPath();
    } else {
        Log::Error(manifestFile + "文件没有拿到");
    }
    RefreshDicFiles();
}

void ResourceManager::InitResPath() {
    const std::string file = PathCombineRes("resPath.txt");
    if (!Vela::Engine::IsFile(file)) {
        Log::Error("为何开启ab加载，却没有resPath.txt. resConfigPath:   " + file);
        return;
    }
    auto text = Vela::Engine::ReadFile(file);
    if (!text) {
        Log::Error("InitResPath: " + text.Error());
        return;
    }
    ResPathTable table = ParseResPath(*text);
    if (table.refusedLines)
        Log::Error("resPath.txt: skipped " + std::to_string(table.refusedLines) +
                   " lines whose bundle path would leave the sandbox, the first: " +
                   Vela::Engine::QuotedForLog(table.firstRefused));
    // Replaces the whole table, including entries GetPathInfo added. The early returns above leave
    // the former table in use.
    resPathList = std::move(table.entries);
}

void ResourceManager::RefreshDicFiles() {
    // Emptied first, so an absent or unreadable files.txt leaves no stale entries; AppendDownFile
    // then finds no name and records nothing.
    m_DicFilesInfo.clear();
    auto text = Vela::Engine::ReadFileIfPresent(PathCombineRes("files.txt"));
    if (!text || !*text) return;
    for (std::string_view line : SplitLines(**text)) {
        const std::size_t bar = line.find('|');
        if (bar == std::string_view::npos) continue;
        const std::size_t next = line.find('|', bar + 1);
        // Keeps the second field only: "ui/a.corvel3d|abc|12" stores "abc" under "ui/a.corvel3d".
        m_DicFilesInfo[std::string(line.substr(0, bar))] = std::string(
            line.substr(bar + 1, next == std::string_view::npos ? std::string_view::npos : next - bar - 1));
    }
}

// A path the asset map does not list is taken as its own bundle path: "Assets\UI\Icon.PNG" gives
// the bundle path "assets/ui/icon.png" and the name "icon.png". The derived entry is added to the
// table, so the next lookup finds it directly.
SPathInfo ResourceManager::GetPathInfo(std::string_view abPath, bool assetName) {
    std::string key = AsciiLowered(abPath);
    std::replace(key.begin(), key.end(), '\\', '/');
    if (auto found = resPathList.find(key); found != resPathList.end()) return found->second;
    SPathInfo info;
    info.AbPath = key;
    if (assetName) info.AssetName = key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
    resPathList.emplace(key, info);
    return info;
}

std::vector<std::string> ResourceManager::GetAllDependencies(std::string_view abPath) const {
    // Without a manifest the list is empty: LoadAllDependenAB loads nothing and CheckResExists has
    // nothing to find absent.
    if (!m_AssetBundleManifest) return {};
    return m_AssetBundleManifest->GetAllDependencies(abPath);
}

void ResourceManager::ClearHasLoadMainfestAB() {
    if (m_mainfestAB) m_mainfestAB->Unload(false);
    m_mainfestAB.Reset();
    m_AssetBundleManifest.Reset();
}

// --- Synchronous loads --------------------------------------------------------------------------

Ref<Object> ResourceManager::Deliverable(Ref<Object> asset, const TypeInfo* type, bool isNeedGo) {
    if (!asset) return {};
    // A copy is made only when the caller both asked for one and named a scene object type; with a
    // null type the asset itself is returned even if isNeedGo is set.
    if (type && type->IsA(TypeOf<Vela::Engine::SceneObject>()) && isNeedGo) return CreatGo(asset);
    return asset;
}

Ref<Object> ResourceManager::Load(std::string_view pPath, const TypeInfo* pType, bool pIsNeedGo) {
    Ref<Object> asset;
    if (useAB) {
        SPathInfo info = GetPathInfo(pPath, true);
        if (info.AbPath.empty()) return {};
        const std::string key = CheckExt(info.AbPath);
        SaveUseAssets(key);
        // True marks a load asked for by a caller, which brings in the dependencies before the
        // bundle itself.
        Ref<Vela::Engine::AssetBundle> bundle = LoadAB(key, true);
        if (bundle && !info.AssetName.empty()) asset = bundle->LoadAsset(info.AssetName, pType);
    } else {
        asset = LoadBuiltin(pPath);
    }
    return Deliverable(asset, pType, pIsNeedGo);
}

// "Assets/Resources/ui/login" is looked up as "ui/login".
Ref<Object> ResourceManager::LoadBuiltin(std::string_view pPath) {
    if (!pPath.starts_with(kResourcesPrefix)) {
        if (!pPath.starts_with(kAtlasPrefix))
            Log::Error("有新的加载路径无法处理，目录为" + std::string(pPath));
        return {};
    }
    const std::string shortPath(pPath.substr(kResourcesPrefix.size()));
    Ref<Object> asset = LoadBuiltinAsset(shortPath);
    if (!asset) Log::Error("没有同步加载到资源" + shortPath);
    return asset;
}

// Tries a template, then a PNG image, then a text, and the first kind found wins. A PNG that
// exists but cannot be decoded ends the search with null, without trying the text.
Ref<Object> ResourceManager::LoadBuiltinAsset(const std::string& shortPath) {
    if (!Vela::Engine::IsSafeRelativePath(shortPath, Vela::Engine::PathForm::Canonical)) return {};
    // One object per path, as a bundle hands out one per load: repeated loads do not pile up copies.
    if (auto kept = m_builtinAssets.find(shortPath); kept != m_builtinAssets.end() && kept->second)
        return kept->second;
    const std::string name(AssetNameOfPath(shortPath));
    Ref<Object> asset;
    if (auto parsed = Vela::Engine::BuiltinResources::LoadTemplate(shortPath)) {
        asset = Vela::Engine::MakeAsset<Vela::Engine::TemplateAsset>(std::move(parsed), name);
    } else if (auto png = Vela::Engine::Engine::Instance().Assets().Read(shortPath + ".png")) {
        auto texture = Vela::Engine::Texture2D::FromPng(*png, name);
        if (!texture)
            Log::Error(texture.Error());
        else
            asset = *texture;
    } else if (auto text = Vela::Engine::BuiltinResources::LoadText(shortPath)) {
        asset = Vela::Engine::MakeAsset<Vela::Engine::TextAsset>(std::move(*text), name);
    }
    // Only successes are kept, so a path that gave nothing is tried again on the next call.
    if (asset) m_builtinAssets[shortPath] = asset;
    return asset;
}

// Returns the bundle for a key made by CheckExt or listed by the manifest, or null after logging.
// The order is dependencies, path check, download if the file is absent, reuse of a loaded bundle,
// and last the load from the file.
Ref<Vela::Engine::AssetBundle> ResourceManager::LoadAB(std::string_view abPath, bool IsManualLoad) {
    SaveUseAssets(abPath);
    // Stands before the lookup of loaded bundles, so each manual load goes through the
    // dependencies again, even when the bundle itself is already loaded.
    if (IsManualLoad) LoadAllDependenAB(abPath);
    const std::string file = SandboxFileOf(abPath, "LoadAB");
    if (file.empty()) return {};
    const std::string key(abPath);
    if (!Vela::Engine::IsFile(file)) {
        // Cleared first so that an earlier success cannot count for this download. The flag is
        // read as soon as DownloadFile returns, so this relies on the callback having run by then.
        m_SyncDownSucess = false;
        Vela::DownloadUtil::GetInstance().DownloadFile(GetWebResPath(key), file,
                                                       [this](bool success, const std::string& error) {
                                                           m_SyncDownSucess = success;
                                                           if (!success)
                                                               Log::Error("下载失败，错误信息为" + error);
                                                       });
        if (!m_SyncDownSucess) return {};
        // Only a file just downloaded is recorded, under its key and not its full path.
        AppendDownFile(key);
    }
    // An entry whose reference has become null does not count as loaded; the code below loads it
    // again and overwrites it.
    if (auto loaded = m_LoadedAssetBundles.find(key); loaded != m_LoadedAssetBundles.end() && loaded->second)
        return loaded->second;
    // Asked again because a download can report success and still leave no file at this path.
    if (Vela::Engine::IsFile(file)) {
        auto bundle = Vela::Engine::AssetBundle::LoadFromFile(file);
        if (bundle) {
            m_LoadedAssetBundles[key] = *bundle;
            return *bundle;
        }
        Log::Error("LoadAB failed:url=" + file + ",isManual=" + (IsManualLoad ? "True" : "False"));
        Log::Error(bundle.Error());
        return {};
    }
    Log::Error(key + "加载无论如何都拿不到");
    return {};
}

void ResourceManager::LoadAllDependenAB(std::string_view abPath) {
    // False keeps LoadAB from asking for dependencies in turn, so bundles that depend on each
    // other cannot recurse. Results are not looked at: a dependency that fails is logged and the
    // main bundle is still tried.
    for (const std::string& dep : GetAllDependencies(abPath)) LoadAB(dep, false);
}

// Instantiates the template inside the asset. An asset of another kind, or one without a template,
// yields a placeholder named "errorObj" in place of null, so the caller still gets an object.
Ref<Vela::Engine::SceneObject> ResourceManager::CreatGo(Ref<Object> pAssetObj) {
    auto* asset = Vela::Engine::RefCast<Vela::Engine::TemplateAsset>(pAssetObj).Get();
    Ref<Vela::Engine::SceneObject> copy;
    if (asset && asset->Template()) copy = Vela::Engine::Instantiate(*asset->Template());
    if (!copy) {
        Log::Error("CreatGo: the loaded asset " +
                   Vela::Engine::QuotedForLog(pAssetObj ? pAssetObj->Name() : std::string("(none)")) +
                   " cannot be made into a scene object");
        return Vela::Engine::SceneObject::Create("errorObj");
    }
    const std::string& name = copy->Name();
    // Cuts from the last bracket on: "Login(Clone)" becomes "Login", and "Box(2)(Clone)" keeps
    // "Box(2)". substr makes a new string, so renaming does not disturb the name being read.
    if (std::size_t cut = name.rfind('('); cut != std::string::npos) copy->SetName(name.substr(0, cut));
    // Whatever placement the template was saved with is dropped: the copy starts without offset or
    // rotation and at scale 1.
    Vela::Engine::Transform& t = copy->GetTransform();
    t.SetLocalEulerAngles(glm::vec3(0.0f));
    t.SetLocalPosition(glm::vec3(0.0f));
    t.SetLocalScale(glm::vec3(1.0f));
    return copy;
}

// True means that the file of each dependency the manifest lists is in the sandbox; nothing is
// loaded or downloaded. Outside bundle mode, and for an entry without a bundle path, the answer is
// true without a look at the disk.
bool ResourceManager::CheckResExists(std::string_view pPath) {
    if (!useAB) return true;
    SPathInfo info = GetPathInfo(pPath, true);
    if (info.AbPath.empty()) return true;
    for (const std::string& dep : GetAllDependencies(CheckExt(info.AbPath))) {
        const std::string file = SandboxFileOf(dep, "CheckResExists");
        if (!Vela::Engine::IsFile(file)) return false;
    }
    return true;
}

void ResourceManager::AppendDownFile(std::string_view szName) {
    // Held over the lookup and the write, so two calls cannot mix their lines in the file.
    std::lock_guard lock(m_DownFileLock);
    auto found = m_DicFilesInfo.find(std::string(szName));
    if (found == m_DicFilesInfo.end()) {
        Log::Error("AppendDownFile not found: " + std::string(szName));
        return;
    }
    const std::string line = std::string(szName) + "|" + found->second + "\n";
    const std::string file = ResPaths::SandboxRoot() + "/downfile.txt";
    // Append mode keeps the lines of earlier downloads, and binary mode keeps the line feed as a
    // single byte on Windows.
    if (std::FILE* out = std::fopen(file.c_str(), "ab")) {
        const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
        // fclose stands first in the condition, so the file is closed even after a short write.
        // Its result counts too, because buffered bytes may fail to reach the disk only then.
        if (std::fclose(out) != 0 || !written) Log::Error("AppendDownFile: writing " + file + " failed");
    } else {
        Log::Error("AppendDownFile: " + file + " cannot be opened for appending");
    }
}

void ResourceManager::AddConstAbPath(std::string_view pPath) {
    if (std::find(m_constABs.begin(), m_constABs.end(), pPath) == m_constABs.end())
        m_constABs.emplace_back(pPath);
}

void ResourceManager::AddConstAbFolderPath(std::string_view pPath) {
    if (std::find(m_constABFolders.begin(), m_constABFolders.end(), pPath) == m_constABFolders.end())
        m_constABFolders.emplace_back(pPath);
}

void ResourceManager::SaveUseAssets(std::string_view pAbPath) {
    if (!logAssets) return;
    // The list stays in order of first use. Load and LoadAB both report the same key, and the
    // search keeps it to one entry.
    if (std::find(usedAssets.begin(), usedAssets.end(), pAbPath) == usedAssets.end())
        usedAssets.emplace_back(pAbPath);
}

// Writes one lower-cased path per line, with forward slashes, and starts a new list. The file
// therefore holds only what was used since the previous call, and the list is emptied even when
// the write fails.
void ResourceManager::PrintUseAssets() {
    std::string text;
    for (const std::string& entry : usedAssets) {
        if (entry.empty()) continue;
        std::string line = AsciiLowered(entry);
        std::replace(line.begin(), line.end(), '\\', '/');
        text += line + "\n";
    }
    const std::string file = PathCombineRes(kUsedAssetsLog);
    std::error_code error;
    // The error is ignored on purpose of the overload used: it does not throw, and a file that is
    // not there yet is no failure.
    fs::remove(file, error);
    if (auto written = Vela::Engine::WriteFileAtomic(file, text); !written)
        Log::Error("PrintUseAssets: " + written.Error());
    usedAssets.clear();
}

void ResourceManager::UpdateLogLev(std::int32_t lev) {
    if (!logAssets) return;
    // Added directly, past the duplicate check in SaveUseAssets, so the number is the last line of
    // the file written next even if the same number is already in the list.
    usedAssets.push_back(std::to_string(lev));
    PrintUseAssets();
}

// A null texture counts as 0 wide, so callers need no check of their own before asking.
std::int32_t ResourceManager::GetTextureWidth(Ref<Vela::Engine::Texture2D> pTex) {
    return pTex ? pTex->Width() : 0;
}

std::int32_t ResourceManager::GetTextureHeight(Ref<Vela::Engine::Texture2D> pTex) {
    return pTex ? pTex->Height() : 0;
}

}  // namespace Qorvn
