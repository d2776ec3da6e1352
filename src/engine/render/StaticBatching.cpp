/*
 * Groups mesh renderers by material path and records one batch per group in the engine's render
 * world. Both Combine overloads gather renderer pointers and hand them to Batch, which drops the
 * ones CanBatch refuses, then marks each member with the root and the batch id. That mark makes
 * CanBatch refuse the renderer in a later call.
 */
#include "engine/render/StaticBatching.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"

namespace Vela::Engine {
namespace {

// Walks depth first, an object before its children; this order decides the order of the batches.
void CollectRenderers(const SceneObject& object, std::vector<MeshRenderer*>& found) {
    object.ForEachComponent<MeshRenderer>([&](MeshRenderer& renderer) { found.push_back(&renderer); });
    for (const Transform* child : object.GetTransform().Children()) CollectRenderers(child->Owner(), found);
}

}  // namespace

std::vector<StaticBatch> StaticBatching::Batch(const std::vector<MeshRenderer*>& renderers,
                                               const Ref<SceneObject>& root) {
    // One batch per material, in the order the materials first appear.
    std::vector<std::pair<std::string, std::vector<MeshRenderer*>>> groups;
    // Filtering finishes before any renderer is marked, so the list must not hold one renderer
    // twice: both entries would pass CanBatch and be counted.
    for (MeshRenderer* renderer : renderers) {
        if (!StaticBatching::CanBatch(*renderer)) continue;
        const std::string& material = renderer->sharedMaterial.path;
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == material; });
        // Inserting may move the vector's storage, so the iterator is taken from the result.
        if (group == groups.end()) group = groups.insert(groups.end(), {material, {}});
        group->second.push_back(renderer);
    }
    std::vector<StaticBatch> made;
    // Returning here leaves the render world alone when nothing qualifies.
    if (groups.empty()) return made;
    RenderWorld& world = Engine::Instance().Rendering();
    for (auto& [material, members] : groups) {
        StaticBatch batch;
        batch.root = root;
        batch.material = AssetPath{material};
        batch.rendererCount = static_cast<int>(members.size());
        // A vertex count of zero or less adds nothing: 24, -1 and 36 give 60.
        for (MeshRenderer* renderer : members)
            if (auto filter = renderer->Owner().GetComponent<MeshFilter>())
                batch.vertexCount += filter->vertexCount > 0 ? filter->vertexCount : 0;
        // The batch is passed in with id 0; the number returned goes into the caller's copy and to
        // its members.
        batch.id = world.RecordBatch(batch);
        for (MeshRenderer* renderer : members) {
            renderer->m_staticBatchRoot = root;
            renderer->m_staticBatchId = batch.id;
        }
        made.push_back(std::move(batch));
    }
    return made;
}

bool StaticBatching::CanBatch(const MeshRenderer& renderer) {
    if (renderer.IsPartOfStaticBatch() || renderer.sharedMaterial.path.empty()) return false;
    auto filter = renderer.Owner().GetComponent<MeshFilter>();
    return filter && !filter->mesh.path.empty();
}

std::vector<StaticBatch> StaticBatching::Combine(Ref<SceneObject> root) {
    VELA_ASSERT_MAIN_THREAD();
    SceneObject* top = root.Get();
    if (!top) return {};
    std::vector<MeshRenderer*> renderers;
    CollectRenderers(*top, renderers);
    return Batch(renderers, root);
}

std::vector<StaticBatch> StaticBatching::Combine(const std::vector<Ref<SceneObject>>& objects,
                                                 Ref<SceneObject> root) {
    VELA_ASSERT_MAIN_THREAD();
    std::vector<MeshRenderer*> renderers;
    for (const Ref<SceneObject>& object : objects) {
        SceneObject* target = object.Get();
        if (!target) continue;
        target->ForEachComponent<MeshRenderer>([&](MeshRenderer& renderer) {
            // An object named twice in the list would otherwise offer its renderers twice.
            if (std::find(renderers.begin(), renderers.end(), &renderer) == renderers.end())
                renderers.push_back(&renderer);
        });
    }
    return Batch(renderers, root);
}

}  // namespace Vela::Engine
