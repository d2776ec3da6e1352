#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {

Ref<Canvas> Graphic::GetCanvas() const { return Canvas::Of(Owner()); }

Ref<RectTransform> Graphic::GetRectTransform() const { return Owner().GetComponent<RectTransform>(); }

bool Graphic::HitsScreenPoint(glm::vec2 screenPoint) const {
    Ref<RectTransform> rect = GetRectTransform();
    return rect && HitsScreenPoint(screenPoint, Canvas::CameraOf(Owner()), *rect, rect->GetRect());
}

bool Graphic::HitsScreenPoint(glm::vec2 screenPoint, const Camera* camera, const RectTransform& rect, const Rect& r) const {
    glm::vec2 local;
    if (!RectTransform::ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    return local.x >= r.x - raycastPadding.x && local.y >= r.y - raycastPadding.y &&
           local.x <= r.x + r.width + raycastPadding.z && local.y <= r.y + r.height + raycastPadding.w;
}

void Graphic::OnCreate() {
    if (!Owner().GetComponent<RectTransform>()) Owner().AddComponent<RectTransform>();
}

}  // namespace Vela::Engine
