#pragma once
// Things a canvas draws and hits: the base `Graphic` (colour, ray-cast target and padding) and the
// plain coloured rectangle. Images and text build on it. The canvas a graphic belongs to is the
// nearest enabled canvas above it; graphics are drawn (and hit from the top) in hierarchy order
// within a canvas, canvases by their sorting order.

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Geometry.h"
#include "engine/ui/Layout.h"
#include "engine/ui/VertexStream.h"

namespace Vela::Engine {

class Camera;
class Canvas;
class RectTransform;

class Graphic : public LayoutBehaviour {
public:
    static constexpr std::string_view kTypeName = "Graphic";

    Color color;
    // Multiplied into `color` when drawn: what a widget's state transition sets. Not saved.
    Color tint;

    // Whether ray casts hit the graphic. Set through the setters: ray casters keep a flat list of
    // their canvas's hit areas that a change marks for rebuilding, instead of reading every graphic
    // at every cast.
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool target);
    // Grows (negative: shrinks) the hit area: left, bottom, right, top, in canvas units.
    glm::vec4 RaycastPadding() const { return m_raycastPadding; }
    void SetRaycastPadding(glm::vec4 padding);

    // The colour drawn: `color` times `tint`.
    Color DrawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
    Ref<Canvas> GetCanvas() const;
    Ref<RectTransform> GetRectTransform() const;
    // Whether a screen point hits this graphic's rectangle (padding included); masks and groups
    // are the ray caster's to check.
    bool HitsScreenPoint(glm::vec2 screenPoint) const;
    // The same with the canvas's camera (null: screen space), the graphic's rectangle component
    // and its rectangle known.
    bool HitsScreenPoint(glm::vec2 screenPoint, const Camera* camera, const RectTransform& rect, const Rect& r) const;

    // The vertices as drawn: what `OnPopulateMesh` builds, passed through the enabled mesh
    // modifiers on the object in component order. Kept until marked dirty or until the rectangle,
    // the colour or what the graphic builds from changes; marked dirty with none of that changed,
    // a graphic that knows its inputs (`PopulatedMeshCurrent`) keeps its vertices.
    const VertexStream& Mesh();
    void SetVerticesDirty() {
        if (m_mesh) m_mesh->dirty = true;
    }
    // How many times the mesh was built (a rebuild that was not needed shows here).
    std::uint64_t MeshBuilds() const { return m_mesh ? m_mesh->builds : 0; }
    // How many of those made the vertices anew (the others kept the last ones).
    std::uint64_t MeshPopulations() const { return m_mesh ? m_mesh->populations : 0; }
    // Whether the screen renderer draws the graphic from its vertices; it also does for any graphic
    // with an enabled mesh modifier. Otherwise the graphic draws its rectangle directly.
    virtual bool DrawsVertices() const { return false; }
    // The pictures the vertices' two texture sets read, as asset paths (empty: none).
    virtual std::string_view MainTexture() const { return {}; }
    virtual std::string_view SecondTexture() const { return {}; }

    Graphic();
    ~Graphic() override;
    void OnCreate() override;

protected:
    // Fills `stream` (empty on entry). The base: one quad over the rectangle in `color`, UVs 0..1.
    virtual void OnPopulateMesh(VertexStream& stream);
    // Whether something else the last mesh was built from has changed since.
    virtual bool MeshOutdated() { return false; }
    // Whether the vertices the last `OnPopulateMesh` made are what it would make now, the
    // rectangle and the colour aside (the mesh compares those itself). A rebuild asked for with
    // nothing changed then keeps them instead of making them again (mesh modifiers still run).
    // The base does not know what a derived graphic builds from: no.
    virtual bool PopulatedMeshCurrent() { return false; }

private:
    // Made on the first `Mesh()`: most graphics are drawn from their rectangle and never need one,
    // and ray casts walk every graphic, so the graphic itself stays small.
    struct MeshState {
        VertexStream stream;
        Rect rect{};
        Color color;
        std::uint64_t builds = 0, populations = 0;
        bool dirty = true;
        // The stream holds what `OnPopulateMesh` made, as made: no modifier has changed it.
        bool asPopulated = false;
    };
    std::unique_ptr<MeshState> m_mesh;
    bool m_raycastTarget = true;
    glm::vec4 m_raycastPadding{0.0f};
};

// A rectangle filled with its colour.
class ColorRect : public Graphic {
public:
    static constexpr std::string_view kTypeName = "ColorRect";
};

// Clips the graphics and hits of its subtree to its rectangle.
class RectMask : public Component {
public:
    static constexpr std::string_view kTypeName = "RectMask";
};

// Clips its subtree to the shape of the graphic on its own object (drawn with a stencil); with
// `showMaskGraphic` off the shape itself is not drawn. For hits it counts as its rectangle.
class Mask : public Component {
public:
    static constexpr std::string_view kTypeName = "Mask";
    bool showMaskGraphic = true;
};

}  // namespace Vela::Engine
