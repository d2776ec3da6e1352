#pragma once
// Prepares a level scene once it has finished loading: batches its static meshes and makes its
// particle effects pause while no camera sees them. The resource manager's scene loader calls
// `EnterScene()` when a level scene is in place, before it calls the loader's completion callback.
// Main thread only.

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace Vela {

class SceneMgr {
public:
    // Batch the whole "Scene" root at once instead of by material groups.
    static inline bool combineSingle = true;
    // Batch at scene entry.
    static inline bool runtimeCombineMech = true;
    // Pause effects under "Effect" while they are out of sight.
    static inline bool outStopEffect = true;

    // Batches the loaded scenes' object named "Scene" and prepares the effects under the one named
    // "Effect", as the flags say. A scene without either object is left as it is.
    static void EnterScene();

    // With `combineSingle`: everything under `root` as one static batching call with `root` as
    // batching root. Otherwise: the mesh renderers under `root` (inactive ones included, visited
    // from the last to the first) grouped by shared material, and each group of more than one
    // batched with `root` as batching root. Nothing without a root.
    static void CombineMesh(Engine::Ref<Engine::SceneObject> root);

    // Gives every particle system under `root` (inactive ones included, from the last to the
    // first) a `VisibleOrInvisible` on its object that controls it. A system that already has one
    // keeps it, so a second call adds nothing. Nothing without a root.
    static void StopEffectOnOut(Engine::Ref<Engine::SceneObject> root);

    SceneMgr() = delete;
};

}  // namespace Vela
