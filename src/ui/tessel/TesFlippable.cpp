/*
 * Reflects each vertex in place when the mesh is modified; the setters mark the graphic dirty so
 * that a change of direction shows.
 */
#include "ui/tessel/TesFlippable.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace Tessel::UI {

using namespace Vela::Engine;

void TesFlippable::SetHorizontal(bool value) {
    _horizontal = value;
    SetGraphicDirty();
}

void TesFlippable::SetVertical(bool value) {
    _veritical = value;
    SetGraphicDirty();
}

void TesFlippable::ModifyMesh(VertexStream& stream) {
    Ref<RectTransform> rect = Owner().GetComponent<RectTransform>();
    if (!rect) return;
    const Rect r = rect->GetRect();
    const glm::vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    for (UiVertex& vertex : stream.Vertices()) {
        // With x = 10 and width 40 the centre is 30, so a vertex at 10 goes to 50.
        if (_horizontal) vertex.position.x = 2 * centre.x - vertex.position.x;
        if (_veritical) vertex.position.y = 2 * centre.y - vertex.position.y;
    }
}

}  // namespace Tessel::UI
