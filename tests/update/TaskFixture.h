#pragma once
// A sandbox test with an engine on the virtual clock and a task runner for TaskMgr, so stepwise
// tasks of the check run frame by frame as the tests step them.

#include <memory>

#include "SandboxFixture.h"
#include "TestAssembly.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "registry/TaskMgr.h"

namespace Vela::Scence::Launch {

struct UpdateTaskRunner : Engine::Component {
    static constexpr std::string_view kTypeName = "UpdateTaskRunner";
};

inline const bool kUpdateTaskRunnerType = Vela::Testing::AddTestTypes(
    [](Engine::TypeRegistry& registry) { registry.Add<UpdateTaskRunner, Engine::Component>(); });

class SandboxTaskTest : public SandboxTest {
protected:
    SandboxTaskTest() { TaskMgr::Init(*runner); }
    ~SandboxTaskTest() override {
        TaskMgr::gameEntry.Reset();
        engine.reset();
    }

    std::unique_ptr<Engine::Engine> engine = std::make_unique<Engine::Engine>();
    UpdateTaskRunner* runner =
        Engine::SceneObject::Create("GameManager")->AddComponent<UpdateTaskRunner>().Get();
};

}  // namespace Vela::Scence::Launch
