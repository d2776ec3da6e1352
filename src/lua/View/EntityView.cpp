/*
 * Forwards component life-cycle moments to stored script callbacks, looking the Lua manager up
 * once in OnCreate and asking it again whether Lua runs before a callback is called.
 */
#include "lua/View/EntityView.h"

#include "lua/LuaManager.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Fight::View {

bool EntityView::Running() const {
    Qorvn::LuaManager* manager = m_LuaMgr.Get();
    return manager && manager->IsLuaRun();
}

void EntityView::OnCreate() { m_LuaMgr = AppFacade::Instance().GetManager<Qorvn::LuaManager>(ManagerName::Lua); }
void EntityView::OnStart() {
    if (m_StartCB && Running()) m_StartCB(Engine::Ref<Engine::Component>(this));
}
void EntityView::OnEnable() { Run(m_EnableCB); }
void EntityView::OnDisable() { Run(m_DisableCB); }
void EntityView::OnUpdate() {
    if (m_IsNeedUpdate) Run(m_UpdateCB);
}
void EntityView::OnLateUpdate() {
    if (m_IsNeedLateUpdate) Run(m_LateUpdateCB);
}
void EntityView::OnDestroy() {
    // Runs while the callback is still set; the resets below then empty all six, so a later moment
    // finds nothing to call.
    Run(m_DestroyCB);
    m_StartCB.Reset();
    m_EnableCB.Reset();
    m_DisableCB.Reset();
    m_UpdateCB.Reset();
    m_LateUpdateCB.Reset();
    m_DestroyCB.Reset();
}

}  // namespace Vela::Fight::View
