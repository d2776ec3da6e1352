#include "assets/ResourceManager.h"

#include "engine/assets/BuiltinResources.h"
#include "engine/core/Log.h"

namespace Qorvn {

using Vela::Engine::Log;

namespace {
constexpr std::string_view kResourcesPrefix = "Assets/Resources/";
constexpr std::string_view kAtlasPrefix = "Assets/art/ui/atlas";
}  // namespace

LoadedAsset ResourceManager::Load(std::string_view pPath, AssetType pType, bool pIsNeedGo) {
    LoadedAsset result;
    if (!pPath.starts_with(kResourcesPrefix)) {
        if (!pPath.starts_with(kAtlasPrefix)) Log::Error("有新的加载路径无法处理，目录为" + std::string(pPath));
        return result;
    }
    std::string_view shortPath = pPath.substr(kResourcesPrefix.size());
    result.asset = Vela::Engine::BuiltinResources::LoadTemplate(shortPath);
    if (!result.asset) {
        Log::Error("没有同步加载到资源" + std::string(shortPath));
        return result;
    }
    if (pType == AssetType::SceneObject && pIsNeedGo) result.gameObject = CreatGo(*result.asset);
    return result;
}

Vela::Engine::Ref<Vela::Engine::SceneObject> ResourceManager::CreatGo(const Vela::Engine::ObjectTemplate& asset) {
    Vela::Engine::Ref<Vela::Engine::SceneObject> copy = Vela::Engine::Instantiate(asset);
    if (!copy) {
        Log::Error("the loaded asset cannot be made into a scene object");
        return Vela::Engine::SceneObject::Create("errorObj");
    }
    const std::string& name = copy->Name();
    if (size_t cut = name.rfind('('); cut != std::string::npos) copy->SetName(name.substr(0, cut));
    Vela::Engine::Transform& t = copy->GetTransform();
    t.SetLocalEulerAngles(glm::vec3(0.0f));
    t.SetLocalPosition(glm::vec3(0.0f));
    t.SetLocalScale(glm::vec3(1.0f));
    return copy;
}

}  // namespace Qorvn
