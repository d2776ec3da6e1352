#pragma once
// A reusable UI element whose life cycle goes to callbacks a script registers: the first frame
// to the start callback (the widget list, the object list, the component), then enable, disable,
// every frame (with `m_IsNeedUpdate`), after the updates (with `m_IsNeedLateUpdate`) and
// destruction. A callback runs only while the Lua manager reports a running state.

#include <cstdint>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/FieldValue.h"

namespace Vela::Engine {
class SceneObject;
}
namespace Qorvn {
class LuaManager;
}

namespace Vela::Common::View {

class LuaItem : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "LuaItem";
    using WidgetList = std::vector<Engine::Ref<Engine::Component>>;
    using ObjectList = std::vector<Engine::Ref<Engine::SceneObject>>;
    using StartCallback = Engine::Callback<void(WidgetList, ObjectList, Engine::Ref<Engine::Component>)>;
    using MomentCallback = Engine::Callback<void()>;

    WidgetList m_LuaNeedUseWidget;
    ObjectList m_LuaNeedUseSceneObject;
    std::vector<Engine::AssetPath> m_LuaNeedUseResources;
    bool m_IsNeedUpdate = false;
    bool m_IsNeedLateUpdate = false;
    std::int32_t v_StartOrder = 0;
    std::int32_t v_EndOrder = 0;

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

protected:
    // The manager while it runs a state; null otherwise.
    Qorvn::LuaManager* RunningManager() const;
    void Run(const MomentCallback& callback) const;

    Engine::Ref<Qorvn::LuaManager> m_LuaMgr;
    StartCallback m_StartCB;
    MomentCallback m_EnableCB, m_DisableCB, m_UpdateCB, m_LateUpdateCB, m_DestroyCB;
};

}  // namespace Vela::Common::View
