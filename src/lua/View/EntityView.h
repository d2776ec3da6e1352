#pragma once
// A world entity (character, monster, effect) whose life cycle goes to callbacks a script
// registers: the first frame to the start callback (the component), then enable, disable, every
// frame (with `m_IsNeedUpdate`), after the updates (with `m_IsNeedLateUpdate`) and destruction;
// each only while the Lua manager reports a running state.

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

namespace Qorvn {
class LuaManager;
}

namespace Vela::Fight::View {

class EntityView : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "EntityView";
    using StartCallback = Engine::Callback<void(Engine::Ref<Engine::Component>)>;
    using MomentCallback = Engine::Callback<void()>;

    bool m_IsNeedUpdate = false;
    bool m_IsNeedLateUpdate = false;

    void SetStartCB(StartCallback cb) { m_StartCB = std::move(cb); }
    void SetEnableCB(MomentCallback cb) { m_EnableCB = std::move(cb); }
    void SetDisableCB(MomentCallback cb) { m_DisableCB = std::move(cb); }
    void SetUpdateCB(MomentCallback cb) { m_UpdateCB = std::move(cb); }
    void SetLateUpdateCB(MomentCallback cb) { m_LateUpdateCB = std::move(cb); }
    void SetDestroyCB(MomentCallback cb) { m_DestroyCB = std::move(cb); }

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    bool Running() const;
    void Run(const MomentCallback& callback) const {
        if (callback && Running()) callback();
    }

    Engine::Ref<Qorvn::LuaManager> m_LuaMgr;
    StartCallback m_StartCB;
    MomentCallback m_EnableCB, m_DisableCB, m_UpdateCB, m_LateUpdateCB, m_DestroyCB;
};

}  // namespace Vela::Fight::View
