/*
 * Brings the client up and fits its cameras to the screen's safe area. OnStart registers the
 * managers, connects the resource check to them through hooks, attaches the per-frame driver and
 * loads the update scene last, so that scene finds all of it in place. ReSetOrientation stands
 * apart from that path: it turns the safe area into viewport fractions and hands them to
 * SetCameras.
 */
#include "boot/Client.h"

#include "assets/AtlasHelper.h"
#include "assets/ResourceManager.h"
#include "audio/SoundManager.h"
#include "boot/LaunchMgr.h"
#include "boot/TotalManager.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "lua/GameManager.h"
#include "lua/LuaManager.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"
#include "registry/TaskMgr.h"
#include "registry/ThreadManager.h"
#include "scene/SceneMgr.h"
#include "sdk/CrashReporter.h"
#include "sdk/SDKManager.h"

namespace Assets::Code::Scripts {

using namespace Vela;

void Client::OnCreate() {
    Engine::Application::SetTargetFrameRate(AppConst::GameFrameRate);
    TaskMgr::Init(*this);
}

void Client::OnStart() {
    AppFacade& facade = AppFacade::Instance();
    facade.AddManager<Qorvn::LuaManager>(ManagerName::Lua);
    facade.AddManager<SoundManager>(ManagerName::Sound);
    facade.AddManager<Qorvn::ResourceManager>(ManagerName::Resource);
    facade.AddManager<ThreadManager>(ManagerName::Thread);
    facade.AddManager<Qorvn::GameManager>(ManagerName::Game);
    facade.AddManager<SDKManager>(ManagerName::SDK);

    // The resource check reaches the modules above it through these.
    Scence::Launch::LaunchMgr& launch = Scence::Launch::LaunchMgr::g_Ins();
    launch.v_ResLogic.SetHooks({
        .callPlatformMethod = [](const std::string& name) { SDKManager::CheckCallPlatformMethod(name, ""); },
        .onResourceInited =
            [] {
                // Looked up when the check reports, not captured now; with no GameManager
                // registered the call does nothing.
                if (auto game = AppFacade::Instance().GetManager<Qorvn::GameManager>(ManagerName::Game))
                    game->OnResourceInited();
            },
    });
    Qorvn::GameManager::InitGameAndStartCheckRes = [] {
        Scence::Launch::LaunchMgr::g_Ins().InitGameAndStartCheckRes();
    };
    Qorvn::ResourceManager::onSceneEntered = &SceneMgr::EnterScene;

    // The result is not needed: the driver lives on as a component of its scene object.
    TotalManager::GetInstance();
    // Without this, the LoadScene below would take the object and its components down with the
    // boot scene.
    Engine::Engine::Instance().DontDestroyOnLoad(Owner());

    if (const std::string& appId = AppConst::CrashReportAppId(); appId.empty()) {
        Engine::Log::Warning("crash reporting is off: no CrashReportAppId is set");
    } else if (Sdk::CrashReporter::Init(appId)) {
        // Reached only when Init returned true; with no id or a failed Init, startup goes on
        // without the handler.
        Sdk::CrashReporter::SetDebugMode(true);
        Sdk::CrashReporter::EnableExceptionHandler();
    }

    Engine::Ref<Engine::SceneObject> atlasRoot = Engine::SceneObject::Create("AtlasHelperRoot");
    atlasRoot->AddComponent<Tool::AtlasHelper>();
    Engine::Engine::Instance().DontDestroyOnLoad(atlasRoot);

    Engine::SceneManager::LoadScene("ResUpdate");
}

void Client::ReSetOrientation() {
    if (Engine::Application::Platform() != Engine::RuntimePlatform::IPhone) return;
    const Engine::Rect safe = Engine::Screen::SafeArea();
    const float width = static_cast<float>(Engine::Screen::Width());
    if (!(safe.width < width)) return;
    switch (Engine::Screen::Orientation()) {
        case Engine::ScreenOrientation::LandscapeRight:
            // Trims the right side only: with width 2000, safe.x 100 and safe.width 1800 the
            // viewport runs from 0 to 0.95.
            SetCameras(0.0f, (safe.width + safe.x) / width);
            break;
        case Engine::ScreenOrientation::LandscapeLeft:
            // Trims the left side only: the same numbers give x 0.05 and width 0.95, ending at the
            // right edge.
            SetCameras(safe.x / width, (width - safe.x) / width);
            break;
        default:
            break;
    }
}

void Client::SetCameras(float x, float w) {
    const Engine::Rect viewport{x, 0.0f, w, 1.0f};
    // The two cameras are handled independently; a flag turns true only once its camera was found
    // and changed, and nothing here resets it.
    if (auto ui = Engine::SceneObject::Find("UIRoot/Camera"))
        if (auto camera = ui->GetComponent<Engine::Camera>()) {
            camera->rect = viewport;
            m_bSetUiCamera = true;
        }
    if (auto world = Engine::SceneObject::Find("NewNormCamera"))
        if (auto camera = world->GetComponent<Engine::Camera>()) {
            camera->rect = viewport;
            m_bSetWorldCamera = true;
        }
}

}  // namespace Assets::Code::Scripts
