#pragma once
// Small value types shared by engine services.

#include <glm/glm.hpp>

namespace Vela::Engine {

// An axis-aligned rectangle: origin (x, y) and size (width, height).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace Vela::Engine
