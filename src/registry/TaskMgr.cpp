/*
 * Forwards tasks to the component in `gameEntry`, fetched anew on each call; without one, starting
 * yields an empty handle and stopping does nothing.
 */
#include "registry/TaskMgr.h"

#include "engine/core/Log.h"

namespace Vela {

Engine::TaskHandle TaskMgr::StartTask(Engine::Task task) {
    Engine::Component* runner = gameEntry.Get();
    if (!runner) {
        Engine::Log::Error("TaskMgr.StartTask: no task runner (the entry component is not created)");
        return {};
    }
    return runner->StartTask(std::move(task));
}

void TaskMgr::StopTask(Engine::TaskHandle handle) {
    if (Engine::Component* runner = gameEntry.Get()) runner->StopTask(handle);
}

}  // namespace Vela
