#pragma once
// On the content of a scroll view: after a drag, springs the child nearest to the view's centre
// into the centre, or, after a flick (squared speed above 10), its neighbour in the flick's
// direction along the content's layout group. A new drag stops the spring.

#include "engine/ui/EventData.h"
#include "ui/lists/UISpringPanel.h"

namespace Vela::Engine {
class RectTransform;
class ScrollRect;
}  // namespace Vela::Engine

namespace Assets::Code::Scripts::UIComponent {

class UICenterOnChild : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UICenterOnChild";

    float springStrength = 8;
    // For scripts; the component does not read it.
    bool isEnable = true;
    UISpringPanel::OnFinished onFinished;
    Vela::Engine::Ref<Vela::Engine::SceneObject> target;
    Vela::Engine::Ref<Vela::Engine::ScrollRect> mScrollRect;
    Vela::Engine::Ref<Vela::Engine::RectTransform> mScrollRectTransform;
    Vela::Engine::Ref<UISpringPanel> spring;

    void Recenter();
    void CenterOn(Vela::Engine::Ref<Vela::Engine::SceneObject> target);
    // Joins the scroll view's event relay: end drag recentres, begin drag stops the spring.
    void BindEventTrigger();
    void OnScrollRectBeginDrag(Vela::Engine::PointerEventData& data);
    void OnScrollRectEndDrag(Vela::Engine::PointerEventData& data);

    void OnStart() override;
    void OnDestroy() override { onFinished = nullptr; }
};

}  // namespace Assets::Code::Scripts::UIComponent
