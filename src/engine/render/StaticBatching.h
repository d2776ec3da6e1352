#pragma once
// Combines the meshes of objects that do not move into one mesh per material, so they draw
// together. Headless: each combined renderer is marked with its batching root and batch id
// (MeshRenderer.h), and the batch, with its renderer and vertex counts, is recorded in the
// engine's render world (`Engine::Rendering().Batches()`).
//
// A renderer takes part when it is a `MeshRenderer` with a shared material, on an object whose
// `MeshFilter` names a mesh, and not already in a batch (a renderer is batched once; batching the
// same objects again changes nothing). Inactive objects and disabled renderers are batched too.

#include <vector>

#include "engine/core/Object.h"
#include "engine/render/StaticBatch.h"

namespace Vela::Engine {

class MeshRenderer;
class SceneObject;

class StaticBatching {
public:
    // Everything under `root` (itself included, inactive objects too), with `root` as batching
    // root; nothing without a root.
    static std::vector<StaticBatch> Combine(Ref<SceneObject> root);
    // The renderers of the given objects (not of their children), under `root` (null: in world
    // space).
    static std::vector<StaticBatch> Combine(const std::vector<Ref<SceneObject>>& objects,
                                            Ref<SceneObject> root);

    static bool CanBatch(const MeshRenderer& renderer);

private:
    static std::vector<StaticBatch> Batch(const std::vector<MeshRenderer*>& renderers,
                                          const Ref<SceneObject>& root);
};

}  // namespace Vela::Engine
