#include "engine/core/Asset.h"

namespace Vela::Engine {

AssetObjects::~AssetObjects() {
    ReleaseAll();
}

void AssetObjects::ReleaseAll() {
    // Newest first, so an asset made from another one goes before it.
    while (!m_owned.empty()) m_owned.pop_back();
}

void AssetObjects::Keep(std::unique_ptr<Asset> asset, const TypeInfo& type) {
    ObjectTable::Instance().SetType(asset->Id(), type);
    asset->m_slot = m_owned.size();
    m_owned.push_back(std::move(asset));
}

void AssetObjects::Release(Asset& asset) {
    if (asset.m_slot >= m_owned.size() || m_owned[asset.m_slot].get() != &asset || asset.m_releasing) return;
    asset.m_releasing = true;
    asset.OnRelease();  // may release other assets, which moves slots
    const std::size_t slot = asset.m_slot;
    std::unique_ptr<Asset> doomed = std::move(m_owned[slot]);
    if (slot + 1 != m_owned.size()) {
        m_owned[slot] = std::move(m_owned.back());
        m_owned[slot]->m_slot = slot;
    }
    m_owned.pop_back();
}

}  // namespace Vela::Engine
