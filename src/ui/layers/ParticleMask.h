#pragma once
// Clips a particle effect to the rectangle of the nearest rectangle mask above it: its material's
// "_ClipRect" holds the mask's lower-left and upper-right world corners (x0, y0, x1, y1), set on
// its first frame and again at every scroll of the nearest scroll view above it.

#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/UiEvent.h"
#include "ui/layers/UiMaterial.h"

namespace Vela::Engine {
class RectMask;
class ScrollRect;
}  // namespace Vela::Engine

class ParticleMask : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "ParticleMask";

    Vela::Engine::Ref<Vela::Engine::RectMask> mask;
    // The particle renderer's material, as this effect's own instance.
    std::shared_ptr<Vela::UI::UiMaterial> mt;

    void Clip();

    void OnStart() override;
    void OnDestroy() override;

private:
    Vela::Engine::Ref<Vela::Engine::ScrollRect> m_scroll;
    Vela::Engine::UiEvent<>::ListenerId m_listener = 0;
};
