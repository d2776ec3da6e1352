/*
 * Keeps the layer names in one table indexed by layer number, built with its starting names on
 * first use and searched linearly by name.
 */
#include "engine/physics/LayerNames.h"

#include <array>

namespace Vela::Engine {

namespace {

std::array<std::string, kLayerCount> StartNames() {
    std::array<std::string, kLayerCount> names;
    names[0] = "Default";
    names[kIgnoreRaycastLayer] = "Ignore Raycast";
    names[5] = "UI";
    return names;
}

std::array<std::string, kLayerCount>& Names() {
    static std::array<std::string, kLayerCount> names = StartNames();
    return names;
}

}  // namespace

int LayerNames::NameToLayer(std::string_view name) {
    // Without this check an empty name would match the first unnamed layer, which is 1 at the
    // start.
    if (name.empty()) return -1;
    const auto& names = Names();
    // Names need not be unique: when two layers share one, the lowest number is returned.
    for (int layer = 0; layer < kLayerCount; ++layer)
        if (names[static_cast<size_t>(layer)] == name) return layer;
    return -1;
}

std::string LayerNames::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Names()[static_cast<size_t>(layer)];
}

bool LayerNames::SetName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return false;
    Names()[static_cast<size_t>(layer)] = std::move(name);
    return true;
}

void LayerNames::Reset() {
    Names() = StartNames();
}

}  // namespace Vela::Engine
