#pragma once
// Sizes a background, on creation, to cover the screen: the UI is laid out for 1334 × 750, fixed
// in width on narrower screens and in height on wider ones; the background keeps the 1334:750
// shape and overshoots by 2 units. A screen of no height keeps the size, with a warning.

#include <glm/glm.hpp>

#include "engine/core/Component.h"

class AdaptationFullScreen : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "AdaptationFullScreen";

    // The size for a screen of aspect `a` (width / height).
    static glm::vec2 SizeFor(float a);
    void OnCreate() override;
};
