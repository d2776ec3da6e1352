#pragma once
// Draws the particles of the `ParticleSystem` on its object. Headless: its bounds (Renderer.h) are
// the space the effect's particles fill, stated by the template, and they do not follow the
// particle count, so a paused or stopped effect is seen where it stands.

#include "engine/render/Renderer.h"

namespace Vela::Engine {

class ParticleSystemRenderer : public Renderer {
public:
    static constexpr std::string_view kTypeName = "ParticleSystemRenderer";
};

}  // namespace Vela::Engine
