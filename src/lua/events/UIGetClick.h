#pragma once
// Reports a click over its area to the object's `LuaClickEventListener` without taking it from
// what lies beneath. Its graphics are no ray-cast targets while it is enabled, so they never
// block a cast; instead it tests the pointer against them each frame as a cast would, and when
// the primary button (or first touch) is released after the pointer was over it, it runs the
// listener's click handling with no pointer event (still throttled).

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "lua/events/LuaClickEventListener.h"

namespace Vela::Engine {
class Graphic;
}

namespace Assets::Code::Scripts::Common {

class UIGetClick : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UIGetClick";

    Vela::Engine::Ref<LuaClickEventListener> listener;
    bool isClickDown = false;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    // Whether a cast at `point` would have found one of the object's graphics.
    bool Tested(glm::vec2 point) const;
    bool PrimaryReleased();

    // The graphics that were ray-cast targets before this component took them out of casts.
    std::vector<Vela::Engine::Ref<Vela::Engine::Graphic>> m_targets;
    bool m_mouseWasDown = false;
};

}  // namespace Assets::Code::Scripts::Common
