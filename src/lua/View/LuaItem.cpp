/*
 * Passes component life-cycle moments to stored script callbacks, with OnCreate fetching the
 * manager that the later moments consult through RunningManager.
 */
#include "lua/View/LuaItem.h"

#include "engine/core/SceneObject.h"
#include "lua/LuaManager.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Common::View {

Qorvn::LuaManager* LuaItem::RunningManager() const {
    Qorvn::LuaManager* manager = m_LuaMgr.Get();
    return manager && manager->IsLuaRun() ? manager : nullptr;
}

// An unset callback ends the test before the manager is asked.
void LuaItem::Run(const MomentCallback& callback) const {
    if (callback && RunningManager()) callback();
}

void LuaItem::OnCreate() { m_LuaMgr = AppFacade::Instance().GetManager<Qorvn::LuaManager>(ManagerName::Lua); }

void LuaItem::OnStart() {
    // Repeats the checks of Run, which takes only callbacks without arguments.
    if (m_StartCB && RunningManager())
        m_StartCB(m_LuaNeedUseWidget, m_LuaNeedUseSceneObject, Engine::Ref<Engine::Component>(this));
}

void LuaItem::OnEnable() { Run(m_EnableCB); }
void LuaItem::OnDisable() { Run(m_DisableCB); }
void LuaItem::OnUpdate() {
    if (m_IsNeedUpdate) Run(m_UpdateCB);
}
void LuaItem::OnLateUpdate() {
    if (m_IsNeedLateUpdate) Run(m_LateUpdateCB);
}
void LuaItem::OnDestroy() {
    // Has to come before the resets, which would leave Run an empty callback to skip.
    Run(m_DestroyCB);
    m_StartCB.Reset();
    m_EnableCB.Reset();
    m_DisableCB.Reset();
    m_UpdateCB.Reset();
    m_LateUpdateCB.Reset();
    m_DestroyCB.Reset();
}

}  // namespace Vela::Common::View
