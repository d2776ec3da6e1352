/*
 * Loads the game's root UI, removes the boot scene's camera and holds the process-wide launch
 * object. A missing resource manager or a failed load does not stop the camera cleanup; it only
 * leaves out the log viewer setup.
 */
#include "boot/LaunchMgr.h"

#include "assets/ResourceManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/LogViewer.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"
#include "scene/CameraManager.h"

namespace Vela::Scence::Launch {

LaunchMgr& LaunchMgr::g_Ins() {
    static LaunchMgr m_Ins;
    return m_Ins;
}

void LaunchMgr::InitGameAndStartCheckRes() {
    Engine::Ref<Engine::SceneObject> uiRoot;
    if (auto resources = AppFacade::Instance().GetManager<Qorvn::ResourceManager>(ManagerName::Resource)) {
        uiRoot = Engine::RefCast<Engine::SceneObject>(
            resources->Load("Assets/Resources/Windows/UIRoot", &Engine::TypeOf<Engine::SceneObject>(), true));
        // Client::SetCameras finds the UI camera by the path "UIRoot/Camera", so this name has to
        // match it.
        if (uiRoot) uiRoot->SetName("UIRoot");
    } else {
        Engine::Log::Error("InitGameAndStartCheckRes: no ResourceManager registered");
    }

    if (auto camera = Engine::SceneObject::Find("NewNormCamera")) Engine::Engine::Instance().Destroy(*camera);
    CameraManager::Clear();

    if (!uiRoot) return;
    if (auto reporter = uiRoot->FindChild("DebugGUI/Reporter"))
        if (auto viewer = reporter->GetComponent<Engine::LogViewer>()) viewer->numOfCircleToShow = 1;
}

}  // namespace Vela::Scence::Launch
