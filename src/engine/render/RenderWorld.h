#pragma once
// The engine's record of what draws outside the UI: the enabled cameras and renderers, the
// visibility pass that judges every renderer against every camera once a frame, and the static
// batches made so far (StaticBatching.h). Main thread only.
//
// The pass runs after the after-update calls, so cameras that follow their targets there are in
// place. A renderer is seen when its object's layer is in a camera's culling mask and its bounds
// meet that camera's view (ViewFrustum.h). When its state changes, every component of its object
// (disabled ones too: the hooks report a fact about the drawing, and an effect controller on a
// deactivated object must still hear that its effect left sight) gets `OnBecameVisible()` or
// `OnBecameInvisible()`. A frame in which nothing changes sends nothing.
//
// A renderer's state is unknown from the moment it is enabled until the next pass judges it; that
// pass sends the hook of whichever state it finds, so an object that starts out of sight is told
// so. A renderer disabled while visible (or whose object is deactivated) gets `OnBecameInvisible()`
// at the next pass, unless it is enabled again before.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/StaticBatch.h"

namespace Vela::Engine {

class Camera;
class Renderer;

class RenderWorld {
public:
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    // Enabled cameras, in the order they were enabled.
    std::vector<Ref<Camera>> Cameras() const;

    void AddRenderer(Renderer& renderer);
    void RemoveRenderer(Renderer& renderer);
    size_t RendererCount() const { return m_rendererCount; }

    // The visibility pass.
    void UpdateVisibility();
    // Hooks sent so far (a frame that changes nothing adds none).
    std::uint64_t VisibilityHooksSent() const { return m_hooksSent; }

    // Static batches, in the order they were made; those whose root is gone are dropped when the
    // next batch is recorded.
    const std::vector<StaticBatch>& Batches() const { return m_batches; }
    // Records a batch and returns its id (ids start at 1 and are never reused).
    int RecordBatch(StaticBatch batch);

private:
    void Send(Renderer& renderer, bool visible);
    void CompactRenderers();

    std::vector<Camera*> m_cameras;
    std::vector<Renderer*> m_renderers;  // null where one left; compacted after each pass
    size_t m_rendererCount = 0;
    bool m_renderersDirty = false;
    std::vector<ObjectId> m_leftWhileVisible;
    std::uint64_t m_hooksSent = 0;
    std::vector<StaticBatch> m_batches;
    int m_nextBatchId = 1;
};

}  // namespace Vela::Engine
