#pragma once
// Named slots of a layout for the scripts (`UISlots`), and a style number (`UICSS`). Set in the
// layout; the scripts read them.

#include <vector>

#include "engine/core/Component.h"

namespace Assets::Code::Scripts::UIComponent {

class UISlots : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UISlots";

    bool isRoot = false;
    bool needGenCode = true;
    bool isItemRender = false;
    bool isOnlyView = false;
    Vela::Engine::Ref<Vela::Engine::SceneObject> MainCloseBtn;
    std::vector<Vela::Engine::Ref<Vela::Engine::SceneObject>> Slots;

    // The slot at `index`; none for an index outside the list.
    Vela::Engine::Ref<Vela::Engine::SceneObject> GetObject(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= Slots.size()) return {};
        return Slots[static_cast<std::size_t>(index)];
    }
};

class UICSS : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UICSS";
    int styleId = 0;
};

}  // namespace Assets::Code::Scripts::UIComponent
