#pragma once
// A fresh engine and fresh process-wide registries for every boot test, with the boot scene and
// the update scene registered in code.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/ResourceManager.h"
#include "boot/BootTypes.h"
#include "boot/Client.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/TaskMgr.h"
#include "registry/TimerManager.h"
#include "scene/CameraManager.h"
#include "sdk/CrashReporter.h"

namespace Vela::Testing {

class BootTest : public ::testing::Test {
protected:
    BootTest() {
        Engine::Application::Reset();
        Engine::Screen::Reset();
        ResetProcessState();
        engine = std::make_unique<Engine::Engine>();
        engine->Scenes().Register("Boot", [] {
            Engine::SceneObject::Create("NewNormCamera")->AddComponent<Engine::Camera>();
            Engine::SceneObject::Create("GameManager")->AddComponent<Assets::Code::Scripts::Client>();
        });
        engine->Scenes().Register("ResUpdate", [] { Engine::SceneObject::Create("ResUpdateWindow"); });
        AppFacade::Instance().SetAddedListener(
            [this](std::string_view name) { registered.emplace_back(name); });
    }
    ~BootTest() override {
        engine.reset();
        ResetProcessState();
    }

    static void ResetProcessState() {
        AppFacade::Instance().Clear();
        TaskMgr::gameEntry.Reset();
        TimerManager::ResetForTests();
        CameraManager::Clear();
        Sdk::CrashReporter::Shutdown();
        AppConst::UseSettings({});
        Qorvn::ResourceManager::onSceneEntered = nullptr;
    }

    // Loads the boot scene and runs the frames that bring the client up to the update scene.
    void Boot() {
        ASSERT_TRUE(engine->Scenes().Load("Boot"));
        engine->StepFrames(2);
        ASSERT_EQ(Engine::SceneManager::GetActiveScene().name, "ResUpdate");
    }

    std::unique_ptr<Engine::Engine> engine;
    std::vector<std::string> registered;
};

}  // namespace Vela::Testing
