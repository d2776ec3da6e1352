/*
 * Registers the click listener, the update window and the static calls of the check with the type
 * registry, under string names. The window's fields and methods are bound to the class and work on
 * an instance, while the static calls reach the one logic object in LaunchState. The strings are
 * separate from the C++ names: renaming a member here does not rename its entry.
 */
#include "update/UpdateTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/EventData.h"
#include "update/ClickEventListener.h"
#include "update/LaunchState.h"
#include "update/ResCheckLogic.h"
#include "update/WinResCheck.h"

namespace Vela {

void RegisterUpdateTypes(Engine::TypeRegistry& registry) {
    using Assets::Code::Scripts::Common::ClickEventListener;
    using Scence::Launch::WinResCheck;

    registry.Add<ClickEventListener, Engine::EventHandler>();
    // ShowUpdateTips is overloaded, so the cast picks the form without arguments, which takes the
    // size from the shared state. The order of elements in m_NeedUseWidget and m_NeedUseObject
    // matters: OnCreate binds them by position.
    registry.Add<WinResCheck, Engine::Component>()
        .Updates()
        .Field("m_NeedUseWidget", &WinResCheck::m_NeedUseWidget)
        .Field("m_NeedUseObject", &WinResCheck::m_NeedUseObject)
        .Field("m_timeMax", &WinResCheck::m_timeMax)
        .Field("m_MoreThanSize", &WinResCheck::m_MoreThanSize)
        .Field("m_ReduceUIShowSize", &WinResCheck::m_ReduceUIShowSize)
        .Method("RecvDataEvent", &WinResCheck::RecvDataEvent)
        .Method("ShowUpdateTips", static_cast<void (WinResCheck::*)()>(&WinResCheck::ShowUpdateTips))
        .Method("ShowErrorAlert", &WinResCheck::ShowErrorAlert)
        .Method("SetUpdateVal", &WinResCheck::SetUpdateVal)
        .Method("SetTips", &WinResCheck::SetTips)
        .Method("SetSlider", &WinResCheck::SetSlider)
        .Method("WinResFinshStartGame", &WinResCheck::WinResFinshStartGame)
        .Method("DestroyDelay", &WinResCheck::DestroyDelay)
        .Method("Destory", &WinResCheck::Destory)
        .Method("OnInitFinsh", &WinResCheck::OnInitFinsh)
        .Method("CreatEffectObj", &WinResCheck::CreatEffectObj);

    using Scence::Launch::LaunchState;
    using Scence::Launch::ResCheckLogic;
    // Each lambda asks LaunchState when it is called, so registering touches no launch state.
    registry.AddStatic<ResCheckLogic>()
        .Static("CloseLoadingWin", [] { LaunchState::Get().logic.CloseLoadingWin(); })
        .Static("ClearSplitDownMes", [] { LaunchState::Get().logic.ClearSplitDownMes(); })
        .Static("SandBoxIsHaveFullTxt", [] { return LaunchState::Get().logic.SandBoxIsHaveFullTxt(); })
        .Static("UpdataFullResAndCreateFullTxt", [] { LaunchState::Get().logic.UpdataFullResAndCreateFullTxt(); })
        .Static("TryReStartDownLoadFullRes", [](Engine::Callback<void()> callback) {
            // The callback is captured by copy, so it outlives this call, and it is tested when it
            // is due: an empty one is passed over.
            LaunchState::Get().logic.TryReStartDownLoadFullRes([callback] {
                if (callback) callback();
            });
        });
}

}  // namespace Vela
