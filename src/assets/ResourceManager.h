#pragma once
// The one component that turns an asset path such as "Assets/Resources/Windows/UIRoot" into a
// loaded asset. Registered at boot under "ResourceManager" and reachable as `Instance`.
//
// Until bundle mode is switched on (when the resource check has finished), loads come from the
// installed package's built-in resources. Bundle loading comes with the asset-bundle issue.

#include <memory>
#include <string_view>

#include "registry/Base.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"

namespace Qorvn {

// What a load asks for: any asset, or a scene object made from an object template.
enum class AssetType { Any, SceneObject };

// A loaded asset, and the scene object made from it when one was asked for. Empty on failure.
struct LoadedAsset {
    std::shared_ptr<const Vela::Engine::ObjectTemplate> asset;
    Vela::Engine::Ref<Vela::Engine::SceneObject> gameObject;
    explicit operator bool() const { return asset || static_cast<bool>(gameObject); }
};

class ResourceManager : public Vela::Base {
public:
    static constexpr std::string_view kTypeName = "ResourceManager";
    static inline Vela::Engine::Ref<ResourceManager> Instance;

    void OnCreate() override { Instance = Vela::Engine::Ref<ResourceManager>(this); }

    // Loads `pPath`; with `pType` SceneObject and `pIsNeedGo`, instantiates it (see CreatGo).
    LoadedAsset Load(std::string_view pPath, AssetType pType, bool pIsNeedGo);

    // A copy of the template named without the engine's "(Clone)" suffix, placed at the origin of
    // its parent with no rotation and unit scale.
    static Vela::Engine::Ref<Vela::Engine::SceneObject> CreatGo(const Vela::Engine::ObjectTemplate& asset);

    bool useAB = false;
};

}  // namespace Qorvn
