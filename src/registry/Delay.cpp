#include "registry/Delay.h"

#include "engine/core/SceneObject.h"

namespace Vela {

void Delay::OnStart() {
    been_active = false;
    CustomStart();
}

void Delay::OnEnable() {
    CustomStart();
}

void Delay::CustomStart() {
    if (been_active) return;
    been_active = true;
    counter = delayTime;
    Owner().SetActive(false);
    Invoke([this] { DelayFunc(); }, counter, "DelayFunc");
}

void Delay::DelayFunc() {
    // Set while showing, so the enabling that comes with it does not start another cycle.
    been_active = true;
    Owner().SetActive(true);
    been_active = false;
    if (autoStopTime > 0) Invoke([this] { StopFunc(); }, autoStopTime, "StopFunc");
}

void Delay::StopFunc() {
    Owner().SetActive(false);
}

void Delay::StopEffect() {
    if (!hasInit)
        hasInit = true;
    else
        been_active = false;
    CancelInvoke();
}

}  // namespace Vela
