#pragma once
// The process-wide state of the resource check: the shared state the window and the scripts read,
// and the flow that fills it. Made on first use and kept for the whole process, so it outlives
// every reload of the update scene. The launch manager (boot module) hands out the same two.

#include "update/ResCheckData.h"
#include "update/ResCheckLogic.h"

namespace Vela::Scence::Launch {

class LaunchState {
public:
    static LaunchState& Get() {
        static LaunchState state;
        return state;
    }

    ResCheckData info;
    ResCheckLogic logic{info};

private:
    LaunchState() = default;
};

}  // namespace Vela::Scence::Launch
