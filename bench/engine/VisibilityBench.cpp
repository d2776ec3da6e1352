// Figures of the visibility pass: what judging every renderer against every camera costs a frame.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/ViewFrustum.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;

constexpr int kRendererCount = 1'000;
constexpr int kCameraCount = 2;

// The same box test written over plain arrays: the arithmetic the pass cannot avoid.
struct Plane {
    glm::vec3 normal;
    float offset;
};

bool BoxMeets(const glm::mat4& toCamera, const std::array<Plane, 6>& planes) {
    const glm::vec3 middle(toCamera[3]);
    const glm::vec3 x = glm::vec3(toCamera[0]) * 0.5f, y = glm::vec3(toCamera[1]) * 0.5f,
                    z = glm::vec3(toCamera[2]) * 0.5f;
    for (const Plane& plane : planes) {
        const float extent = std::abs(glm::dot(plane.normal, x)) + std::abs(glm::dot(plane.normal, y)) +
                             std::abs(glm::dot(plane.normal, z));
        if (glm::dot(plane.normal, middle) + plane.offset + extent < 0) return false;
    }
    return true;
}

}  // namespace

// One pass over 1 000 still renderers (half in view, half behind) and 2 cameras, against the bare box
// tests over the same world matrices held in a plain array (no objects, layers or hooks).
VELA_BENCH_FIGURE("engine.visibility_1k_renderers_2_cameras") {
    Engine::Engine engine;
    for (int i = 0; i < kCameraCount; ++i)
        engine.CreateObject("Camera" + std::to_string(i))->AddComponent<Engine::Camera>();
    std::vector<glm::mat4> worlds;
    for (int i = 0; i < kRendererCount; ++i) {
        auto object = engine.CreateObject("Rock" + std::to_string(i));
        object->GetTransform().SetPosition({float(i % 40) - 20, 0, i % 2 ? 30.0f : -30.0f});
        object->AddComponent<Engine::Renderer>();
        worlds.push_back(object->GetTransform().LocalToWorldMatrix());
    }
    engine.StepFrames(2);  // judged once: from now on nothing changes and no hook is sent

    Engine::ViewFrustum frustum =
        Engine::ViewFrustum::Of(*engine.Find("Camera0")->GetComponent<Engine::Camera>());
    const float t = 0.57735f, tx = t * 16 / 9;
    const std::array<Plane, 6> planes{{{glm::normalize(glm::vec3(1, 0, tx)), 0},
                                       {glm::normalize(glm::vec3(-1, 0, tx)), 0},
                                       {glm::normalize(glm::vec3(0, 1, t)), 0},
                                       {glm::normalize(glm::vec3(0, -1, t)), 0},
                                       {{0, 0, 1}, -0.3f},
                                       {{0, 0, -1}, 1000}}};
    int seen = 0;
    const auto timing =
        Bench::MeasurePair([&] { engine.Rendering().UpdateVisibility(); },
                           [&] {
                               for (const glm::mat4& world : worlds)
                                   for (int c = 0; c < kCameraCount; ++c)
                                       if (BoxMeets(frustum.WorldToCamera() * world, planes)) {
                                           ++seen;  // seen by one camera: the rest need not look
                                           break;
                                       }
                               benchmark::DoNotOptimize(seen);
                           });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/pass", .target = 2};
}
