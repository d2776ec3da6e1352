#pragma once
// The update window of the scene "ResUpdate": it starts the resource check, receives the check's
// events through the shared state's view callback, redraws the status line, the progress bar and
// the sizes from the shared state every third frame, asks before a large update, offers a retry
// after network errors, and destroys itself when the scripts close it. It holds no check logic
// apart from the size above which the user is asked.
//
// Its controls come from the scene as two ordered lists:
//   m_NeedUseWidget (4): status text, version text, progress slider (0..1), prompt text;
//   m_NeedUseObject (7): effect root, prompt panel, network error panel, confirm button (named
//                        "UpdateConfirm"), cancel button, retry button, loading-effect template.
// A list of another length is logged and none of it is bound; an entry of the wrong kind stays
// unbound. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventData.h"

namespace Vela::Engine {
class RectTransform;
class SceneObject;
class Slider;
class Text;
}  // namespace Vela::Engine

namespace Vela::Scence::Launch {

class WinResCheck : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "WinResCheck";
    static constexpr std::string_view kConfirmName = "UpdateConfirm";

    // Bytes to MB (2^-20), in single precision as the sizes are shown.
    static constexpr float kBytesToMB = 9.536743e-7f;

    std::vector<Engine::Ref<Engine::Component>> m_NeedUseWidget;
    std::vector<Engine::Ref<Engine::SceneObject>> m_NeedUseObject;

    Engine::Ref<Engine::Text> m_ResInfoText;
    Engine::Ref<Engine::Text> m_VerText;
    Engine::Ref<Engine::Slider> m_ResSlider;
    Engine::Ref<Engine::Text> m_UpdateText;

    Engine::Ref<Engine::SceneObject> m_LoadEffectRoot;
    Engine::Ref<Engine::SceneObject> m_ConfirmAlert;
    Engine::Ref<Engine::SceneObject> m_ErrorAlert;
    Engine::Ref<Engine::SceneObject> m_ConfirmUpdate;
    Engine::Ref<Engine::SceneObject> m_CancelUpdate;
    Engine::Ref<Engine::SceneObject> m_ReTryNet;
    Engine::Ref<Engine::SceneObject> m_FollowEff;
    Engine::Ref<Engine::RectTransform> m_effectTrans;

    int m_timeMax = 3;            // frames between two redraws
    int m_time = 0;               // frames left until the next redraw
    int m_MoreThanSize = 30;      // MB above which the user is asked
    int m_ReduceUIShowSize = 10;  // MB taken off every size shown
    std::string m_curStr;         // the progress record drawn last

    // The view callback of the shared state.
    void RecvDataEvent(const std::string& name);
    void ShowUpdateTips();
    void ShowUpdateTips(std::int64_t bytes);
    // The answer to the prompt: the confirm button's object updates, any other declines.
    void BtnEvent(Engine::Ref<Engine::SceneObject> clicked, const Engine::PointerEventData& data);
    void ShowErrorAlert();
    void ClickNetRetry(Engine::Ref<Engine::SceneObject> clicked, const Engine::PointerEventData& data);
    // Draws a download progress record ("speed kb/s|bytes of the file|percent|product").
    void SetUpdateVal(const std::string& record);
    void SetTips(const std::string& text);
    void SetSlider(float value);
    void WinResFinshStartGame();
    // Destroys the window's object at the end of this frame.
    void DestroyDelay();
    // Destroy the window's object now.
    void Destory();
    void OnInitFinsh();
    void CreatEffectObj();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    Engine::Task DestroyAtEndOfFrame();
};

}  // namespace Vela::Scence::Launch
