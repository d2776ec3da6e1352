#pragma once
// The launch singleton: owns the resource check's shared state and flow for the whole process and
// builds the game's root UI once the check has finished. Reachable from the scripts.

#include <memory>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "update/LaunchState.h"

namespace Vela::Scence::Launch {

class LaunchMgr {
public:
    // The instance, made on first use.
    static LaunchMgr& g_Ins();

    // The check's shared state and flow (the same as LaunchState::Get()'s).
    ResCheckData& v_ResInfo = LaunchState::Get().info;
    ResCheckLogic& v_ResLogic = LaunchState::Get().logic;

    // Loads the root UI "Assets/Resources/Windows/UIRoot" as "UIRoot", drops the boot scene's
    // camera "NewNormCamera", clears the camera registry and sets the log viewer under
    // "DebugGUI/Reporter" to open with one circle. Steps whose objects are absent are skipped.
    void InitGameAndStartCheckRes();

    // No operation assigns it; scripts get nothing.
    Engine::Ref<Engine::Camera> GetRootUiCamera() const { return m_uiRootCamera; }

private:
    LaunchMgr() = default;
    Engine::Ref<Engine::Camera> m_uiRootCamera;
};

}  // namespace Vela::Scence::Launch
