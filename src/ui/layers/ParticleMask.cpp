/*
 * Copies a mask's world rectangle into a material uniform, at start and then on scroll events, so
 * code that moves the mask in another way has to call Clip itself.
 */
#include "ui/layers/ParticleMask.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

using namespace Vela::Engine;

void ParticleMask::OnStart() {
    if (!mt) mt = std::make_shared<Vela::UI::UiMaterial>();
    // Runs to the root, keeping the first of each found; a mask set beforehand is kept too.
    for (Ref<SceneObject> at = Owner().Parent(); at; at = at->Parent()) {
        if (!mask) mask = at->GetComponent<RectMask>();
        if (!m_scroll) m_scroll = at->GetComponent<ScrollRect>();
    }
    if (m_scroll) {
        Ref<ParticleMask> self(this);
        m_listener = m_scroll->onValueChanged.AddListener([self](glm::vec2) {
            if (self) self->Clip();
        });
    }
    Clip();
}

void ParticleMask::Clip() {
    if (!mask || !mt) return;
    Ref<RectTransform> rect = mask->Owner().GetComponent<RectTransform>();
    if (!rect) return;
    const auto corners = rect->WorldCorners();
    mt->vectors["_ClipRect"] = {corners[0].x, corners[0].y, corners[2].x, corners[2].y};
}

void ParticleMask::OnDestroy() {
    // m_listener is assigned just when OnStart found a scroll view.
    if (m_scroll) m_scroll->onValueChanged.RemoveListener(m_listener);
}
