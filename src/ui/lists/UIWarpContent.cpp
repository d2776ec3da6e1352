/*
 * Forwards a scroll view's position changes to `callBack`, holding at most one listener at a time.
 */
#include "ui/lists/UIWarpContent.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/ScrollRect.h"

namespace Assets::Code::Scripts::UIComponent {

using namespace Vela::Engine;

void UIWarpContent::InitWrapContent() {
    StopListening();
    if (!scrollRect) return;
    Ref<UIWarpContent> self(this);
    // Kept apart from `scrollRect`, which may be set to another view before the listener is
    // removed from this one.
    m_listened = scrollRect;
    m_listener = scrollRect->onValueChanged.AddListener([self](glm::vec2 position) {
        if (self && self->callBack) self->callBack(position.x, position.y);
    });
}

void UIWarpContent::StopListening() {
    if (m_listened) m_listened->onValueChanged.RemoveListener(m_listener);
    m_listened = {};
}

void UIWarpContent::OnDestroy() {
    StopListening();
    callBack = nullptr;
}

}  // namespace Assets::Code::Scripts::UIComponent
