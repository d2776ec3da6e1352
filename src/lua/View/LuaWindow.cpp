/*
 * Sends window moments to a script module by name instead of to the item's callbacks. OnCreate
 * derives that name once and fetches the manager through LuaItem; the other moments reuse both
 * through CallModule.
 */
#include "lua/View/LuaWindow.h"

#include "engine/core/SceneObject.h"
#include "lua/LuaManager.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Common::View {

namespace {

std::string WithoutClone(std::string name) {
    static constexpr std::string_view kClone = "(Clone)";
    // Searches again from the start after each cut, so "Bag(Clone)(Clone)" becomes "Bag(Clone)"
    // and then "Bag".
    for (size_t at; (at = name.find(kClone)) != std::string::npos;) name.erase(at, kClone.size());
    return name;
}

}  // namespace

void LuaWindow::CallModule(const char* function) {
    if (Qorvn::LuaManager* manager = m_LuaMgr.Get()) manager->CallLuaUIFunc(m_WinName, function);
}

void LuaWindow::OnCreate() {
    m_WinName = WithoutClone(Owner().Name());
    // Sets m_LuaMgr, so it has to precede the Awake call below.
    LuaItem::OnCreate();
    if (Qorvn::LuaManager* manager = m_LuaMgr.Get())
        manager->CallLuaUIFunc(m_WinName, "Awake", m_LuaNeedUseWidget, m_LuaNeedUseSceneObject,
                               Engine::Ref<Engine::Component>(this));
}

void LuaWindow::OnStart() { CallModule("Start"); }
void LuaWindow::OnEnable() { CallModule("OnEnable"); }
void LuaWindow::OnDisable() { CallModule("OnDisable"); }
void LuaWindow::OnUpdate() {
    if (m_IsNeedUpdate) CallModule("Update");
}
void LuaWindow::OnDestroy() {
    CallModule("OnDestroy");
    m_LateUpdateCB.Reset();
}

}  // namespace Vela::Common::View
