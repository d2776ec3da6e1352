#pragma once
// Loaded assets — textures, sprites, texts, audio clips, materials, meshes, fonts, object templates,
// bundles — are engine objects that no scene holds. The engine's asset store owns them: code and
// scripts hold `Ref`s, which turn null when the asset is destroyed (`Engine::Destroy`, or a bundle
// unloaded together with the objects taken from it). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace Vela::Engine {

class Asset : public Object {
public:
    static constexpr std::string_view kTypeName = "Asset";
    using Object::Object;

protected:
    // Runs when the asset is destroyed while the engine runs (not at engine shutdown).
    virtual void OnRelease() {}

private:
    friend class AssetObjects;
    std::size_t m_slot = 0;  // position in the owner's list
    bool m_releasing = false;
};

// The owner of every live asset.
class AssetObjects {
public:
    AssetObjects() = default;
    ~AssetObjects();
    AssetObjects(const AssetObjects&) = delete;
    AssetObjects& operator=(const AssetObjects&) = delete;

    // Takes ownership of a new asset and records its registered type.
    template <class T>
    Ref<T> Adopt(std::unique_ptr<T> asset) {
        T* raw = asset.get();
        Keep(std::move(asset), TypeOf<T>());
        return Ref<T>(raw);
    }
    // Frees the asset now; handles to it turn null.
    void Release(Asset& asset);
    // Frees every asset without their release hooks (shutdown).
    void ReleaseAll();
    std::size_t Count() const { return m_owned.size(); }

private:
    void Keep(std::unique_ptr<Asset> asset, const TypeInfo& type);
    std::vector<std::unique_ptr<Asset>> m_owned;
};

// Makes an asset owned by the running engine (its asset store keeps the owner).
template <class T, class... Args>
Ref<T> MakeAsset(Args&&... args) {
    return Engine::Instance().OwnedAssets().Adopt(std::make_unique<T>(std::forward<Args>(args)...));
}

}  // namespace Vela::Engine
