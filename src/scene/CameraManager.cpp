/*
 * Creates the camera registry on first use and owns it in a function-local static, while the
 * constructor and destructor keep the `_instance` pointer in step.
 */
#include "scene/CameraManager.h"

#include <memory>
#include <stdexcept>

#include "engine/core/SceneObject.h"

namespace Vela {
namespace {
std::unique_ptr<CameraManager>& Owned() {
    static std::unique_ptr<CameraManager> owned;
    return owned;
}
}  // namespace

CameraManager& CameraManager::GetInstance() {
    if (!_instance) Owned() = std::make_unique<CameraManager>();
    return *_instance;
}

void CameraManager::Clear() { Owned().reset(); }

CameraManager::CameraManager() {
    // Thrown before `_instance` is assigned, so the existing instance stays registered.
    if (_instance) throw std::logic_error("单件实例错误");
    _instance = this;
    if (auto ui = Engine::SceneObject::Find("UIRoot/Camera")) _uiCamera = ui->GetComponent<Engine::Camera>();
}

CameraManager::~CameraManager() {
    if (_instance == this) _instance = nullptr;
}

}  // namespace Vela
