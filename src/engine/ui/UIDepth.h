#pragma once
// Puts a UI element, or the renderers under it (particle effects, meshes), at a sorting order
// relative to the canvas it sits on, so effects and 3D parts layer correctly between panels.
//
// As its own canvas (`IsUI`): the element gets a canvas (added when missing) that overrides
// sorting at the root's order plus `Order`. Otherwise every renderer under the element, inactive
// ones included, gets the root's order plus `Order` plus the order it had at start. It applies
// itself on its first frame; afterwards `SetOrder()` applies it again, and does nothing while the
// root's order is the one last applied (so a change of `Order` alone waits for a root change).

#include <vector>

#include "engine/core/Component.h"

namespace Vela::Engine {

class Canvas;
class Renderer;

class UIDepth : public Component {
public:
    static constexpr std::string_view kTypeName = "UIDepth";

    bool IsUI = false;
    bool IsClickable = false;  // with `IsUI`: a graphic ray caster on the own canvas
    int Order = 0;
    Ref<Canvas> RootCanvas;  // unset: the nearest canvas above the element, found once
    bool RayCast = false;    // a graphic ray caster on the element in any case
    int rootOrder = -1;      // the root order last applied

    Ref<Canvas> canvas;  // the own canvas while `IsUI`
    std::vector<Ref<Renderer>> m_renders;
    std::vector<int> m_RendersDepth;  // their orders at start, same length and order

    void SetOrder();

    void OnStart() override;

private:
    void SetUpCanvas();

    // `rootOrder` starts at -1, which a root canvas may really have: the first application must
    // not be mistaken for "unchanged".
    bool m_applied = false;
};

}  // namespace Vela::Engine
