/*
 * Turns renderer visibility into play and pause calls on `ps`. `OnStart` and `OnBecameInvisible`
 * ask all renderers of the object through `AnyRendererSeen`, `OnBecameVisible` needs no such
 * check, and all three act through `Show`.
 */
#include "scene/VisibleOrInvisible.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"

namespace Vela {

bool VisibleOrInvisible::AnyRendererSeen(bool& known) const {
    bool visible = false;
    known = false;
    Owner().ForEachComponent<Engine::Renderer>([&](Engine::Renderer& renderer) {
        // A renderer that no pass has judged yet has no say in either result.
        if (!renderer.VisibilityKnown()) return;
        known = true;
        visible = visible || renderer.IsVisible();
    });
    return visible;
}

void VisibleOrInvisible::OnStart() {
    bool known = false;
    const bool visible = AnyRendererSeen(known);
    // Before the first verdict the system is left as it is.
    if (known) Show(visible);
}

void VisibleOrInvisible::OnBecameVisible() {
    Show(true);
}

// One renderer out of sight leaves the effect playing while another renderer of the object is seen.
void VisibleOrInvisible::OnBecameInvisible() {
    bool known = false;
    Show(AnyRendererSeen(known));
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
