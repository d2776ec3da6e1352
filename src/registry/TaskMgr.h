#pragma once
// Runs stepwise tasks for code that is not itself a component (the resource check, its extraction
// and file writes) on the entry component, so they live as long as the manager host.

#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace Vela {

class TaskMgr {
public:
    // Called once, by the entry component when it is created.
    static void Init(Engine::Component& runner) { gameEntry = Engine::Ref<Engine::Component>(&runner); }
    // Starts `task` on the runner; with no runner the task is dropped, an error logged and an
    // empty handle returned.
    static Engine::TaskHandle StartTask(Engine::Task task);
    static void StopTask(Engine::TaskHandle handle);

    static inline Engine::Ref<Engine::Component> gameEntry;
};

}  // namespace Vela
