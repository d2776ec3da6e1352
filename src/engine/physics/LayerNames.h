#pragma once
// The names of the 32 object layers, as the game's project settings give them. Layers 0 "Default",
// 2 "Ignore Raycast" and 5 "UI" are named from the start; the program (or a test) names the rest
// at start, before the first frame. Main thread only.

#include <string>
#include <string_view>

namespace Vela::Engine {

inline constexpr int kLayerCount = 32;
inline constexpr int kIgnoreRaycastLayer = 2;

class LayerNames {
public:
    // The layer's number, -1 for a name no layer has (and for the empty name).
    static int NameToLayer(std::string_view name);
    // The layer's name; empty for an unnamed layer or a number outside 0..31.
    static std::string LayerToName(int layer);
    // Names (or, with an empty name, unnames) a layer; false for a number outside 0..31.
    static bool SetName(int layer, std::string name);
    // Back to the names of the start.
    static void Reset();
};

}  // namespace Vela::Engine
