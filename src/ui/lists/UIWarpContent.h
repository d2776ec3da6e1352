#pragma once
// Hands every scroll-position change of a scroll view to a callback with the normalised position
// (x, y), from which the scripts recycle their list items.

#include <functional>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/ui/UiEvent.h"

namespace Vela::Engine {
class ScrollRect;
}

namespace Assets::Code::Scripts::UIComponent {

class UIWarpContent : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UIWarpContent";

    Vela::Engine::Callback<void(float, float)> callBack;
    Vela::Engine::Ref<Vela::Engine::ScrollRect> scrollRect;

    // Listens to `scrollRect` (once; a second call listens to the scroll view set now).
    void InitWrapContent();
    void OnDestroy() override;

private:
    void StopListening();

    Vela::Engine::Ref<Vela::Engine::ScrollRect> m_listened;
    Vela::Engine::UiEvent<>::ListenerId m_listener = 0;
};

}  // namespace Assets::Code::Scripts::UIComponent
