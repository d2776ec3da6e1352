#pragma once
// The scripts' per-frame looper: a component on the Lua manager's object that fires the scripts'
// beats every frame: UpdateBeat(deltaTime, unscaledDeltaTime) with the updates,
// LateUpdateBeat() after them and FixedUpdateBeat(fixedDeltaTime) at the fixed rate.

#include "engine/core/Component.h"

namespace Qorvn {

class LuaManager;

class LuaLooper : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "LuaLooper";

    void SetManager(Vela::Engine::Ref<LuaManager> manager) { m_manager = manager; }

    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnFixedUpdate() override;

private:
    void Fire(const char* beat, int arguments, double first = 0, double second = 0);
    Vela::Engine::Ref<LuaManager> m_manager;
};

}  // namespace Qorvn
