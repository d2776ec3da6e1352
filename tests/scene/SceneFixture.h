#pragma once
// An engine with a camera at the origin looking along +z, and helpers that place renderers,
// effects and meshes in front of it or elsewhere.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/EngineFixture.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"

namespace Vela::Testing {

using Engine::Camera;
using Engine::MeshRenderer;
using Engine::ParticleSystem;
using Engine::Ref;
using Engine::SceneObject;

// Notes the visibility hooks its object receives as "<tag>.visible" / "<tag>.invisible".
class VisibilityProbe : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "VisibilityProbe";
    std::string tag = "p";
    void OnBecameVisible() override { Engine::Testing::Journal().push_back(tag + ".visible"); }
    void OnBecameInvisible() override { Engine::Testing::Journal().push_back(tag + ".invisible"); }
};

class SceneFixture : public Engine::Testing::EngineTest {
protected:
    SceneFixture() {
        cameraObject = SceneObject::Create("Main Camera");
        camera = cameraObject->AddComponent<Camera>();
    }

    // A plain renderer with a unit box, as the pass sees every kind of renderer alike.
    Ref<SceneObject> MakeRenderer(const std::string& name, glm::vec3 position, Ref<SceneObject> parent = {}) {
        Ref<SceneObject> object = SceneObject::Create(name, parent);
        object->GetTransform().SetPosition(position);
        object->AddComponent<Engine::Renderer>();
        object->AddComponent<VisibilityProbe>()->tag = name;
        return object;
    }

    Ref<SceneObject> MakeEffect(const std::string& name, glm::vec3 position, Ref<SceneObject> parent = {}) {
        Ref<SceneObject> object = SceneObject::Create(name, parent);
        object->GetTransform().SetPosition(position);
        object->AddComponent<ParticleSystem>();
        object->AddComponent<Engine::ParticleSystemRenderer>();
        return object;
    }

    Ref<SceneObject> MakeMesh(const std::string& name, const std::string& material, int vertices,
                              Ref<SceneObject> parent = {}) {
        Ref<SceneObject> object = SceneObject::Create(name, parent);
        auto filter = object->AddComponent<Engine::MeshFilter>();
        filter->mesh = {"Assets/Meshes/" + name + ".mesh"};
        filter->vertexCount = vertices;
        object->AddComponent<MeshRenderer>()->sharedMaterial = {material};
        return object;
    }

    // Turns the camera about its vertical axis (degrees).
    void TurnCamera(float yaw) { cameraObject->GetTransform().SetEulerAngles({0, yaw, 0}); }

    Ref<SceneObject> cameraObject;
    Ref<Camera> camera;
};

}  // namespace Vela::Testing
