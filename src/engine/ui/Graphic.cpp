/*
 * Implements hit testing and mesh caching for canvas graphics. Hit tests bring the screen point
 * into the rectangle's local space and compare it with the padded edges. Mesh() keeps one vertex
 * stream per graphic and, when something changed, either fills it again through OnPopulateMesh or
 * keeps the vertices, then runs the enabled modifiers over it.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {

Ref<Canvas> Graphic::GetCanvas() const { return Canvas::Of(Owner()); }

Ref<RectTransform> Graphic::GetRectTransform() const { return Owner().GetComponent<RectTransform>(); }

bool Graphic::HitsScreenPoint(glm::vec2 screenPoint) const {
    Ref<RectTransform> rect = GetRectTransform();
    // An object without a rectangle is never hit.
    return rect && HitsScreenPoint(screenPoint, Canvas::CameraOf(Owner()), *rect, rect->GetRect());
}

bool Graphic::HitsScreenPoint(glm::vec2 screenPoint, const Camera* camera, const RectTransform& rect, const Rect& r) const {
    glm::vec2 local;
    if (!RectTransform::ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    const glm::vec4& padding = m_raycastPadding;
    // Edges count as inside. With r.x = 0 and a left padding of 10, a local x of -10 hits; with
    // -10 the area starts at 10.
    return local.x >= r.x - padding.x && local.y >= r.y - padding.y && local.x <= r.x + r.width + padding.z &&
           local.y <= r.y + r.height + padding.w;
}

void Graphic::SetRaycastTarget(bool target) {
    // An unchanged value returns early, which spares the scene a needless change note.
    if (target == m_raycastTarget) return;
    m_raycastTarget = target;
    Owner().GetEngine().NoteSceneChange(Owner());
}

void Graphic::SetRaycastPadding(glm::vec4 padding) {
    if (padding == m_raycastPadding) return;
    m_raycastPadding = padding;
    Owner().GetEngine().NoteSceneChange(Owner());
}

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

const VertexStream& Graphic::Mesh() {
    if (!m_mesh) m_mesh = std::make_unique<MeshState>();
    MeshState& mesh = *m_mesh;
    Ref<RectTransform> rect = GetRectTransform();
    const Rect r = rect ? rect->GetRect() : Rect{};
    const bool sameRectAndColor = r == mesh.rect && color == mesh.color;
    if (!mesh.dirty && sameRectAndColor && !MeshOutdated()) return mesh.stream;
    // Vertices can be kept only if no modifier has touched them; otherwise the modifiers would be
    // applied a second time on top of their own result.
    const bool keep = mesh.asPopulated && sameRectAndColor && PopulatedMeshCurrent();
    // Cleared before populating, so a mark set while the mesh is being built leads to another
    // build on the next call.
    mesh.dirty = false;
    mesh.rect = r;
    mesh.color = color;
    ++mesh.builds;
    if (!keep) {
        ++mesh.populations;
        mesh.stream.Clear();
        OnPopulateMesh(mesh.stream);
    }
    mesh.asPopulated = true;
    Owner().ForEachComponent<MeshModifier>([&](MeshModifier& modifier) {
        if (!modifier.Enabled()) return;
        modifier.ModifyMesh(mesh.stream);
        mesh.asPopulated = false;
    });
    return mesh.stream;
}

void Graphic::OnPopulateMesh(VertexStream& stream) {
    Ref<RectTransform> rect = GetRectTransform();
    if (!rect) return;
    const Rect r = rect->GetRect();
    // Local y grows upwards, so the top edge is y plus height and takes v = 1.
    const float left = r.x, bottom = r.y, right = r.x + r.width, top = r.y + r.height;
    stream.AddQuad({UiVertex{{left, top, 0}, color, {0, 1}}, UiVertex{{right, top, 0}, color, {1, 1}},
                    UiVertex{{right, bottom, 0}, color, {1, 0}}, UiVertex{{left, bottom, 0}, color, {0, 0}}});
}

void Graphic::OnCreate() {
    // Adds the rectangle only when the object has none.
    if (!Owner().GetComponent<RectTransform>()) Owner().AddComponent<RectTransform>();
}

}  // namespace Vela::Engine
