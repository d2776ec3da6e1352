#pragma once
// Plays a particle system while its object is seen by any camera and pauses it while it is not,
// following the visibility hooks of the renderers on its object (RenderWorld.h). It acts while its
// own enabled flag is set, also on an inactive object, so an effect whose object is deactivated
// still pauses. On its first frame it matches the system to what the last visibility pass found,
// so it may be added to an effect that cameras have already judged.

#include "engine/core/Component.h"
#include "engine/particles/ParticleSystem.h"

namespace Vela {

class VisibleOrInvisible : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "VisibleOrInvisible";

    Engine::Ref<Engine::ParticleSystem> ps;

    void OnStart() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

private:
    // Whether any renderer on the object is seen; `known` tells whether a pass judged any yet.
    bool AnyRendererSeen(bool& known) const;
    void Show(bool visible);
};

}  // namespace Vela
