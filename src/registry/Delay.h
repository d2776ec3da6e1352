#pragma once
// Shows its object `delayTime` seconds (game time) after it was enabled, and hides it again
// `autoStopTime` seconds later when that is positive. Every enabling after a cycle has ended starts
// the next one.
//
// `been_active` starts true so that the enabling that comes with creation does nothing; the first
// frame then starts the cycle once. While the object is hidden the component is disabled, so the
// cycle runs on timed invokes, which fire regardless.

#include "engine/core/Component.h"

namespace Vela {

class Delay : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "Delay";

    float delayTime = 0;     // seconds hidden after an enabling
    float autoStopTime = 0;  // seconds shown before hiding again; ≤ 0: stay shown
    float counter = 0;       // the delay of the running cycle
    bool been_active = true;
    bool hasInit = false;

    // Starts a cycle unless one is running: hides the object and schedules `DelayFunc`.
    void CustomStart();
    // Shows the object and, when `autoStopTime` > 0, schedules `StopFunc`.
    void DelayFunc();
    // Hides the object.
    void StopFunc();
    // Cancels the scheduled steps. The first call only marks `hasInit`; later calls also clear
    // `been_active`, so the next enabling starts a new cycle.
    void StopEffect();

    void OnEnable() override;
    void OnStart() override;
};

}  // namespace Vela
