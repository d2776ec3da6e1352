/*
 * Fills the type registry with the classes and members that scripts may use: managers, helper
 * functions, views and event listeners. RegisterLuaTypes is the entry point and passes one
 * registry through all the groups, ending with the listener and utility types. An Add names a
 * class and its base, and the chained calls attach members under string names. Those strings are
 * the scripts' side of the contract, so they follow the members' exact spelling, as in "GteUserIp"
 * and "onDrapDownChanged", and changing one breaks the scripts that use it.
 */
#include "lua/LuaTypes.h"

#include "engine/core/TypeRegistry.h"
#include "lua/GameManager.h"
#include "lua/LuaHelper.h"
#include "lua/LuaLooper.h"
#include "lua/LuaManager.h"
#include "lua/View/EntityView.h"
#include "lua/View/LuaAlert.h"
#include "lua/View/LuaItem.h"
#include "lua/View/LuaWindow.h"
#include "lua/events/LuaClickEventListener.h"
#include "lua/events/LuaUiEventListener.h"
#include "lua/events/UIGetClick.h"
#include "lua/events/UIPassEvent.h"
#include "lua/util/UtilScriptTypes.h"

namespace Qorvn {

using Vela::Common::View::LuaAlert;
using Vela::Common::View::LuaItem;
using Vela::Common::View::LuaWindow;
using Vela::Engine::Component;
using Vela::Engine::FieldList;
using Vela::Fight::View::EntityView;

namespace {

// The UI event listeners scripts attach to widgets, and the two components that shape how clicks
// travel.
void RegisterEventListenerTypes(Vela::Engine::TypeRegistry& registry) {
    using Assets::Code::Scripts::Common::LuaClickEventListener;
    using Assets::Code::Scripts::Common::UIGetClick;
    using UIEventModule::LuaUiEventListener;
    using UIEventModule::UIPassEvent;
    // Event callbacks are registered as plain fields beside the listener's state, such as isExit,
    // lastPos and _clickCd, so scripts reach both in the same way. AddEventListener and
    // RemoveEventListener are registered as well, next to the fields. Unlike the entry for
    // LuaClickEventListener below, this one does not ask for Updates().
    registry.Add<LuaUiEventListener, Vela::Engine::EventHandler>()
        .Static("Get", &LuaUiEventListener::Get)
        .Field("onBeginDrag", &LuaUiEventListener::onBeginDrag)
        .Field("onDrag", &LuaUiEventListener::onDrag)
        .Field("onDrop", &LuaUiEventListener::onDrop)
        .Field("onEndDrag", &LuaUiEventListener::onEndDrag)
        .Field("onClick", &LuaUiEventListener::onClick)
        .Field("onDoubleClick", &LuaUiEventListener::onDoubleClick)
        .Field("onPointerEnter", &LuaUiEventListener::onPointerEnter)
        .Field("onPointerExit", &LuaUiEventListener::onPointerExit)
        .Field("onScroll", &LuaUiEventListener::onScroll)
        .Field("onPointerDown", &LuaUiEventListener::onPointerDown)
        .Field("onPointerUp", &LuaUiEventListener::onPointerUp)
        .Field("onPress", &LuaUiEventListener::onPress)
        .Field("onSimpleTap", &LuaUiEventListener::onSimpleTap)
        .Field("onLongPress", &LuaUiEventListener::onLongPress)
        .Field("onSubmit", &LuaUiEventListener::onSubmit)
        .Field("onToggleChanged", &LuaUiEventListener::onToggleChanged)
        .Field("onSliderChanged", &LuaUiEventListener::onSliderChanged)
        .Field("onScrollbarChanged", &LuaUiEventListener::onScrollbarChanged)
        .Field("onDrapDownChanged", &LuaUiEventListener::onDrapDownChanged)
        .Field("onInputFieldChanged", &LuaUiEventListener::onInputFieldChanged)
        .Field("isExit", &LuaUiEventListener::isExit)
        .Field("curClickTime", &LuaUiEventListener::curClickTime)
        .Field("_clickCd", &LuaUiEventListener::_clickCd)
        .Field("lastPos", &LuaUiEventListener::lastPos)
        .Field("CurPos", &LuaUiEventListener::CurPos)
        .Field("_curPointerEnterTime", &LuaUiEventListener::_curPointerEnterTime)
        .Method("AddEventListener", &LuaUiEventListener::AddEventListener)
        .Method("RemoveEventListener", &LuaUiEventListener::RemoveEventListener)
        .Method("SetClickCd", &LuaUiEventListener::SetClickCd);
    // The two durations are registered with a setter and no getter: a script can assign
    // clickDuration and clickDownDuration, but this entry gives it no way to read them back.
    registry.Add<LuaClickEventListener, Vela::Engine::EventHandler>()
        .Updates()
        .Static("Get", &LuaClickEventListener::Get)
        .Field("onClick", &LuaClickEventListener::onClick)
        .Field("onClickDown", &LuaClickEventListener::onClickDown)
        .Field("onClickDownDelay", &LuaClickEventListener::onClickDownDelay)
        .Field("onClickUp", &LuaClickEventListener::onClickUp)
        .Field("onUpdateSelect", &LuaClickEventListener::onUpdateSelect)
        .Method("AddEventListener", &LuaClickEventListener::AddEventListener)
        .Method("RemoveEventListener", &LuaClickEventListener::RemoveEventListener)
        .WriteOnlyProperty("clickDuration", &LuaClickEventListener::SetClickDuration)
        .WriteOnlyProperty("clickDownDuration", &LuaClickEventListener::SetClickDownDuration);
    // Only the action field is registered, so that is the one member of this type's own that a
    // script gets from this entry.
    registry.Add<UIPassEvent, Vela::Engine::EventHandler>().Field("action", &UIPassEvent::action);
    // Based on Component rather than EventHandler, unlike the three listener entries above, and
    // registered for updates.
    registry.Add<UIGetClick, Component>()
        .Updates()
        .Field("listener", &UIGetClick::listener)
        .Field("isClickDown", &UIGetClick::isClickDown);
}

}  // namespace

// A member without an entry here is not registered by this function, even when it is public in
// C++: LuaManager::GetFunction and State, for example, are left out. A new member for scripts
// needs its own line, in the entry of the class that declares it.
void RegisterLuaTypes(Vela::Engine::TypeRegistry& registry) {
    // CallFunction has several C++ forms, templates among them, so its bare address would be
    // ambiguous; the lambdas each pick one. Method registers the form with a name alone, which
    // logs a missing state or function, and Overload adds the form with an argument list under the
    // same name. CallLuaUIFunc is overloaded too: the cast selects the form with five parameters,
    // and the one that passes three nils is not registered.
    registry.Add<LuaManager, Vela::Base>()
        .Method("InitStart", &LuaManager::InitStart)
        .Method("MY_DoFile", &LuaManager::MY_DoFile)
        .Method("DoFile", [](LuaManager& self, std::string_view file) { return self.DoFile(file); })
        .Method("CallFunction", [](LuaManager& self, std::string_view name) { self.CallFunction(name); })
        .Overload("CallFunction", [](LuaManager& self, std::string_view name, FieldList args) {
            // Scripts get a list in every case: no state, no such function and a failed call all
            // become an empty one. From a script these look the same as a function that returned
            // nothing, a difference the optional still shows to C++ callers.
            return self.CallFunction(name, args).value_or(FieldList{});
        })
        .Method("BPCallFunction", &LuaManager::BPCallFunction)
        .Method("LuaGC", &LuaManager::LuaGC)
        .Method("Close", &LuaManager::Close)
        .Method("CallLuaUIFunc",
                static_cast<void (LuaManager::*)(std::string_view, std::string_view, const LuaItem::WidgetList&,
                                                  const LuaItem::ObjectList&, Vela::Engine::Ref<Component>)>(
                    &LuaManager::CallLuaUIFunc))
        .Method("CallLuaEntityFunc", &LuaManager::CallLuaEntityFunc)
        .Method("IsLuaRun", &LuaManager::IsLuaRun);
    // Asks for the three kinds of update that LuaLooper overrides, one for each of its beats. It
    // has no members for scripts: SetManager is called from C++ in InitStart.
    registry.Add<LuaLooper, Component>().Updates().LateUpdates().FixedUpdates();
    // OnResourceInited is the resource check's, not the scripts'.
    registry.Add<GameManager, Vela::Base>()
        .Method("LoginServerCheck", &GameManager::LoginServerCheck)
        .Method("DirtyCheck", &GameManager::DirtyCheck)
        .Method("DirtyCheck2", &GameManager::DirtyCheck2)
        .Method("ChatCheck", &GameManager::ChatCheck)
        .Method("GteUserIp", &GameManager::GteUserIp)
        .Method("PayServerCheck", &GameManager::PayServerCheck)
        .Method("UploadUserData", &GameManager::UploadUserData)
        .Method("HttpGetRequest", &GameManager::HttpGetRequest)
        .Method("BackLoginView", &GameManager::BackLoginView)
        .StaticField("Initialize", &GameManager::Initialize)
        .Field("IpConfig", &GameManager::IpConfig)
        .Field("IsLoadingSuccess", &GameManager::IsLoadingSuccess);

    // LuaHelper has only static functions, so it is added without a base class and each entry is a
    // Static. A callback given to OnCallLuaFunc or OnJsonCallFunc has already run when the call
    // returns to the script.
    registry.AddStatic<LuaHelper>()
        .Static("GetResManager", &LuaHelper::GetResManager)
        .Static("GetSoundManager", &LuaHelper::GetSoundManager)
        .Static("GetGameManager", &LuaHelper::GetGameManager)
        .Static("GetSDKManager", &LuaHelper::GetSDKManager)
        .Static("GetType", &LuaHelper::GetType)
        .Static("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
        .Static("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc)
        .Static("BPCallFunction", &LuaHelper::BPCallFunction);

    // Updates() and LateUpdates() are set for the type as a whole, while m_IsNeedUpdate and
    // m_IsNeedLateUpdate are fields that each item carries for itself.
    registry.Add<LuaItem, Component>()
        .Updates()
        .LateUpdates()
        .Field("m_LuaNeedUseWidget", &LuaItem::m_LuaNeedUseWidget)
        .Field("m_LuaNeedUseSceneObject", &LuaItem::m_LuaNeedUseSceneObject)
        .Field("m_LuaNeedUseResources", &LuaItem::m_LuaNeedUseResources)
        .Field("m_IsNeedUpdate", &LuaItem::m_IsNeedUpdate)
        .Field("m_IsNeedLateUpdate", &LuaItem::m_IsNeedLateUpdate)
        .Field("v_StartOrder", &LuaItem::v_StartOrder)
        .Field("v_EndOrder", &LuaItem::v_EndOrder)
        .Method("SetStartCB", &LuaItem::SetStartCB)
        .Method("SetEnableCB", &LuaItem::SetEnableCB)
        .Method("SetDisableCB", &LuaItem::SetDisableCB)
        .Method("SetUpdateCB", &LuaItem::SetUpdateCB)
        .Method("SetLateUpdateCB", &LuaItem::SetLateUpdateCB)
        .Method("SetDestroyCB", &LuaItem::SetDestroyCB);
    // Names LuaItem as its base and lists only what LuaWindow adds. The field m_IsFullWin and the
    // method IsFullWin are separate entries, so a script must use the exact name of the one it
    // wants.
    registry.Add<LuaWindow, LuaItem>()
        .Field("m_IsFullWin", &LuaWindow::m_IsFullWin)
        .Method("IsFullWin", &LuaWindow::IsFullWin);
    // Last of the chain LuaItem, LuaWindow, LuaAlert, which is added from base to derived; keep
    // that order when a class is put in between.
    registry.Add<LuaAlert, LuaWindow>()
        .Field("m_InitStr", &LuaAlert::m_InitStr)
        .Field("m_CBStr", &LuaAlert::m_CBStr)
        .Method("initAlert", &LuaAlert::initAlert)
        .Method("SetCBStr", &LuaAlert::SetCBStr)
        .Method("GetAlertArg", &LuaAlert::GetAlertArg);
    // Has the same two update flags and six callback setters as LuaItem but derives straight from
    // Component. A change to those members in LuaItem's entry does not carry over, so it has to be
    // made here as well if both are to stay alike.
    registry.Add<EntityView, Component>()
        .Updates()
        .LateUpdates()
        .Field("m_IsNeedUpdate", &EntityView::m_IsNeedUpdate)
        .Field("m_IsNeedLateUpdate", &EntityView::m_IsNeedLateUpdate)
        .Method("SetStartCB", &EntityView::SetStartCB)
        .Method("SetEnableCB", &EntityView::SetEnableCB)
        .Method("SetDisableCB", &EntityView::SetDisableCB)
        .Method("SetUpdateCB", &EntityView::SetUpdateCB)
        .Method("SetLateUpdateCB", &EntityView::SetLateUpdateCB)
        .Method("SetDestroyCB", &EntityView::SetDestroyCB);
    // The listeners come from other namespaces; the helper's using-declarations keep those names
    // out of this function.
    RegisterEventListenerTypes(registry);

    // Takes the same registry, so one call to RegisterLuaTypes covers the utility types as well.
    RegisterLuaUtilTypes(registry);
}

}  // namespace Qorvn
