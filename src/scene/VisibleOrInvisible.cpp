#include "scene/VisibleOrInvisible.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"

namespace Vela {

void VisibleOrInvisible::OnStart() {
    bool known = false, visible = false;
    Owner().ForEachComponent<Engine::Renderer>([&](Engine::Renderer& renderer) {
        if (!renderer.VisibilityKnown()) return;
        known = true;
        visible = visible || renderer.IsVisible();
    });
    if (known) Show(visible);
}

void VisibleOrInvisible::OnBecameVisible() {
    Show(true);
}

void VisibleOrInvisible::OnBecameInvisible() {
    Show(false);
}

void VisibleOrInvisible::Show(bool visible) {
    if (!Enabled()) return;
    Engine::ParticleSystem* system = ps.Get();
    if (!system) return;
    if (visible)
        system->Play();
    else
        system->Pause();
}

}  // namespace Vela
