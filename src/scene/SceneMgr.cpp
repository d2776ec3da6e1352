/*
 * Walks a loaded scene's object trees to batch meshes and to attach visibility controllers to
 * particle systems. `EnterScene` finds the two root objects by name and passes each to its step,
 * and both steps accept a null root. Grouped batching and the effect step share `LastToFirst`,
 * which gathers its results before the caller changes anything in the tree.
 */
#include "scene/SceneMgr.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/StaticBatching.h"
#include "scene/VisibleOrInvisible.h"

namespace Vela {
namespace {

using Engine::Ref;
using Engine::SceneObject;

// Every T under `object`, itself and inactive objects included, from the last to the first.
template <class T>
std::vector<Ref<T>> LastToFirst(const SceneObject& object) {
    // Parents are gathered before their children and the list is then reversed: a root A with
    // childless B and C under it is found as A, B, C and returned as C, B, A.
    std::vector<Ref<T>> found;
    // A lambda cannot name itself, so the walk receives itself as `self` to recurse.
    auto walk = [&found](auto& self, const SceneObject& at) -> void {
        at.ForEachComponent<T>([&found](T& component) { found.emplace_back(&component); });
        for (const Engine::Transform* child : at.GetTransform().Children()) self(self, child->Owner());
    };
    walk(walk, object);
    std::reverse(found.begin(), found.end());
    return found;
}

// Compares addresses, so a controller on the same object that drives another system does not
// count.
bool Controlled(const Engine::ParticleSystem& system) {
    bool controlled = false;
    system.Owner().ForEachComponent<VisibleOrInvisible>(
        [&](VisibleOrInvisible& controller) { controlled = controlled || controller.ps == &system; });
    return controlled;
}

}  // namespace

void SceneMgr::EnterScene() {
    Engine::Engine& engine = Engine::Engine::Instance();
    if (runtimeCombineMech) CombineMesh(engine.Find("Scene"));
    if (outStopEffect) StopEffectOnOut(engine.Find("Effect"));
}

void SceneMgr::CombineMesh(Ref<SceneObject> root) {
    SceneObject* top = root.Get();
    if (!top) return;
    if (combineSingle) {
        Engine::StaticBatching::Combine(root);
        return;
    }
    // A vector keeps the groups in the order their material is first met, which also fixes the
    // order of the batching calls.
    std::vector<std::pair<std::string, std::vector<Ref<SceneObject>>>> groups;
    for (const Ref<Engine::MeshRenderer>& renderer : LastToFirst<Engine::MeshRenderer>(*top)) {
        if (!Engine::StaticBatching::CanBatch(*renderer)) continue;
        const std::string& material = renderer->sharedMaterial.path;
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == material; });
        if (group == groups.end()) group = groups.insert(groups.end(), {material, {}});
        group->second.push_back(renderer->OwnerRef());
    }
    for (auto& [material, objects] : groups)
        if (objects.size() > 1) Engine::StaticBatching::Combine(objects, root);
}

void SceneMgr::StopEffectOnOut(Ref<SceneObject> root) {
    SceneObject* top = root.Get();
    if (!top) return;
    for (const Ref<Engine::ParticleSystem>& system : LastToFirst<Engine::ParticleSystem>(*top)) {
        if (!system || Controlled(*system)) continue;
        if (Ref<VisibleOrInvisible> controller = system->Owner().AddComponent<VisibleOrInvisible>())
            controller->ps = system;
    }
}

}  // namespace Vela
