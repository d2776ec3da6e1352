#pragma once
// Process-wide registry of the UI camera and the world camera. A second instance is a programming
// error ("单件实例错误").

#include "engine/core/Object.h"
#include "engine/render/Camera.h"

namespace Vela {

class CameraManager {
public:
    // The instance, made on first use; it takes the camera of "UIRoot/Camera" when there is one.
    static CameraManager& GetInstance();
    static bool HasInstance() { return _instance != nullptr; }
    // Forgets the instance, the world camera and the normal camera.
    static void Clear();

    CameraManager();
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    Engine::Ref<Engine::Camera> UiCamera() const { return _uiCamera; }
    Engine::Ref<Engine::Camera> WorldCamera() const { return _worldCamera; }
    void SetWorldCamera(Engine::Ref<Engine::Camera> camera) { _worldCamera = camera; }

private:
    static inline CameraManager* _instance = nullptr;
    Engine::Ref<Engine::Camera> _worldCamera;
    Engine::Ref<Engine::Camera> _uiCamera;
    Engine::Ref<Engine::Camera> _normCamera;
};

}  // namespace Vela
