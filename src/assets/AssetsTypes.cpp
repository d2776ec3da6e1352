/*
 * Enters the resource manager and the icon atlas helper in the type registry, tying text names to
 * member pointers so that code holding only a name can reach a field, a method or a static
 * function. Each class gets one chain of calls, in which Defaults belongs to the Method just
 * before it. Registering only describes the classes: no manager and no helper is created here.
 */
#include "assets/AssetsTypes.h"

#include "assets/AtlasHelper.h"
#include "assets/ResourceManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture2D.h"

namespace Qorvn {

// Defaults fill the last parameters of the method before them. Load takes a path, a type and a
// flag, so the empty value stands for pType and false for pIsNeedGo: a call with the path alone
// gets the asset itself, not a scene copy of it.
void RegisterAssetsTypes(Vela::Engine::TypeRegistry& registry) {
    registry.Add<ResourceManager, Vela::Base>()
        .Updates()
        .Field("useAB", &ResourceManager::useAB)
        .Field("multiLoad", &ResourceManager::multiLoad)
        .Method("Initialize", &ResourceManager::Initialize)
        .Method("CheckResExists", &ResourceManager::CheckResExists)
        .Method("AddConstAbPath", &ResourceManager::AddConstAbPath)
        .Method("AddConstAbFolderPath", &ResourceManager::AddConstAbFolderPath)
        .Method("ClearHasLoadMainfestAB", &ResourceManager::ClearHasLoadMainfestAB)
        .Method("UpdateLogLev", &ResourceManager::UpdateLogLev)
        .Method("UnLoadScene", &ResourceManager::UnLoadScene)
        .Method("UnloadAssetBundle", &ResourceManager::UnloadAssetBundle)
        .Method("SetSyncLoadAB", &ResourceManager::SetSyncLoadAB)
        .Method("Load", &ResourceManager::Load)
        .Defaults({Vela::Engine::FieldValue{}, false})
        .Method("LoadAsync", &ResourceManager::LoadAsync)
        .Defaults({false})
        .Method("LoadSceneAsync", &ResourceManager::LoadSceneAsync)
        .Defaults({Vela::Engine::FieldValue{}, true})
        .Method("SyncLoadPng", &ResourceManager::SyncLoadPng)
        .Method("AsyncLoadPng", &ResourceManager::AsyncLoadPng)
        .Static("LoadConfig", &ResourceManager::LoadConfig)
        .Static("GetConfigFileFullPath", &ResourceManager::GetConfigFileFullPath)
        .Static("PathCombineRes", &ResourceManager::PathCombineRes)
        .Static("PathCombineStream", &ResourceManager::PathCombineStream)
        .Static("GetWebResPath", &ResourceManager::GetWebResPath)
        .Static("GetTextureWidth", &ResourceManager::GetTextureWidth)
        .Static("GetTextureHeight", &ResourceManager::GetTextureHeight);
    using Vela::Tool::AtlasHelper;
    // LateUpdates goes with the OnLateUpdate override, which uploads the atlas textures changed
    // during the frame.
    registry.Add<AtlasHelper, Vela::Engine::Component>()
        .LateUpdates()
        .Field("m_DefaultTexSize", &AtlasHelper::m_DefaultTexSize)
        .Field("m_DefaultGridSize", &AtlasHelper::m_DefaultGridSize)
        .Field("m_GridSpace", &AtlasHelper::m_GridSpace)
        .Method("F_ChangeImageIcon", &AtlasHelper::F_ChangeImageIcon)
        .Method("F_ChangeSpriteRendererIcon", &AtlasHelper::F_ChangeSpriteRendererIcon)
        .Method("F_ReleaseIcon", &AtlasHelper::F_ReleaseIcon);
}

}  // namespace Qorvn
