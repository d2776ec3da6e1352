/*
 * Keeps raw pointers to the registered cameras and renderers and turns changes in what the cameras
 * see into hook calls. Each renderer stores its own slot in the list, so it joins and leaves
 * without a search. Removal only nulls the slot, which lets hooks remove renderers while the pass
 * walks the list. The pass first sends the hooks owed to renderers that left while visible, then
 * judges the others, and closes the gaps last.
 */
#include "engine/render/RenderWorld.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/ViewFrustum.h"

namespace Vela::Engine {
namespace {

bool LayerSeen(int cullingMask, int layer) {
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 or
    // more is undefined. A mask of 5 (binary 101) sees layers 0 and 2 but not 1.
    return layer >= 0 && layer < 32 && ((static_cast<std::uint32_t>(cullingMask) >> layer) & 1u) != 0;
}

struct CameraView {
    int cullingMask;
    ViewFrustum frustum;
};

}  // namespace

void RenderWorld::AddCamera(Camera& camera) {
    if (std::find(m_cameras.begin(), m_cameras.end(), &camera) == m_cameras.end())
        m_cameras.push_back(&camera);
}

void RenderWorld::RemoveCamera(Camera& camera) {
    std::erase(m_cameras, &camera);
}

std::vector<Ref<Camera>> RenderWorld::Cameras() const {
    std::vector<Ref<Camera>> cameras;
    for (Camera* camera : m_cameras) cameras.emplace_back(camera);
    return cameras;
}

void RenderWorld::AddRenderer(Renderer& renderer) {
    if (renderer.m_worldSlot >= 0) return;
    renderer.m_worldSlot = static_cast<int>(m_renderers.size());
    m_renderers.push_back(&renderer);
    ++m_rendererCount;
    // Back before the pass that owed it the hook: nothing happened as far as its object can tell.
    if (renderer.m_leftWhileVisible)
        renderer.m_leftWhileVisible = false;
    else
        renderer.m_visibility = Renderer::Visibility::Unknown;
}

void RenderWorld::RemoveRenderer(Renderer& renderer) {
    if (renderer.m_worldSlot < 0) return;
    // Erasing here would shift later entries away from their stored slots and upset a pass in
    // progress.
    m_renderers[static_cast<size_t>(renderer.m_worldSlot)] = nullptr;
    renderer.m_worldSlot = -1;
    --m_rendererCount;
    m_renderersDirty = true;
    if (renderer.m_visibility == Renderer::Visibility::Visible) {
        renderer.m_leftWhileVisible = true;
        m_leftWhileVisible.push_back(renderer.Id());
    } else {
        renderer.m_visibility = Renderer::Visibility::Unknown;
    }
}

void RenderWorld::UpdateVisibility() {
    VELA_ASSERT_MAIN_THREAD();
    // Hooks may enable, disable or destroy renderers and cameras: the views are taken first, and
    // renderers that join during the pass wait for the next one.
    std::vector<ObjectId> left;
    // Renderers that leave during these hooks go into the emptied member list and wait for the
    // next pass.
    left.swap(m_leftWhileVisible);
    for (ObjectId id : left) {
        auto* renderer = static_cast<Renderer*>(ObjectTable::Instance().Resolve(id, TypeOf<Renderer>()));
        // The flag decides, not the list: a renderer that came back has it cleared, and one that
        // left twice is queued twice but served once.
        if (!renderer || !renderer->m_leftWhileVisible) continue;
        renderer->m_leftWhileVisible = false;
        renderer->m_visibility = Renderer::Visibility::Unknown;
        Send(*renderer, false);
    }

    if (m_rendererCount > 0) {
        std::vector<CameraView> views;
        views.reserve(m_cameras.size());
        for (Camera* camera : m_cameras) {
            // Cameras with an empty frustum are dropped; with no views left, every renderer is
            // judged hidden.
            ViewFrustum frustum = ViewFrustum::Of(*camera);
            if (!frustum.Empty()) views.push_back({camera->cullingMask, frustum});
        }
        // Indexing up to a fixed count stays valid when a hook adds a renderer and the vector
        // reallocates.
        const size_t count = m_renderers.size();
        for (size_t i = 0; i < count; ++i) {
            Renderer* renderer = m_renderers[i];
            if (!renderer) continue;
            const SceneObject& object = renderer->Owner();
            const int layer = object.Layer();
            bool seen = false;
            for (const CameraView& view : views) {
                if (!LayerSeen(view.cullingMask, layer)) continue;
                if (view.frustum.Intersects(object.GetTransform().LocalToWorldMatrix(),
                                            renderer->boundsCenter, renderer->boundsSize)) {
                    seen = true;
                    break;
                }
            }
            const auto now = seen ? Renderer::Visibility::Visible : Renderer::Visibility::Hidden;
            // Unknown equals neither result, so the first judgement after enabling sends a hook
            // even for Hidden.
            if (renderer->m_visibility == now) continue;
            // Stored before sending, so a hook that disables this renderer makes RemoveRenderer
            // see the new state and queue the invisible hook if needed.
            renderer->m_visibility = now;
            Send(*renderer, seen);
        }
    }
    CompactRenderers();
}

void RenderWorld::Send(Renderer& renderer, bool visible) {
    ++m_hooksSent;
    const char* hook = visible ? "OnBecameVisible" : "OnBecameInvisible";
    // Handles first: a hook may add, remove or destroy components of the object.
    const std::vector<Ref<Component>> receivers = renderer.Owner().GetComponents<Component>();
    for (const Ref<Component>& receiver : receivers) {
        Component* component = receiver.Get();
        if (!component) continue;
        try {
            if (visible)
                component->OnBecameVisible();
            else
                component->OnBecameInvisible();
        } catch (const std::exception& e) {
            // Resolved again because the hook may have destroyed its own component before
            // throwing. The error is logged and the remaining receivers still get their hook.
            Component* still = receiver.Get();
            Log::Error(std::string(e.what()) + " (" +
                       (still ? still->Type().name + "." + hook + " on " + still->Owner().Path()
                              : std::string(hook)) +
                       ")");
        }
    }
}

void RenderWorld::CompactRenderers() {
    if (!m_renderersDirty) return;
    m_renderersDirty = false;
    // With slots [A, null, C] the list becomes [A, C], and C's stored slot must change from 2 to
    // 1.
    std::erase(m_renderers, nullptr);
    for (size_t i = 0; i < m_renderers.size(); ++i) m_renderers[i]->m_worldSlot = static_cast<int>(i);
}

int RenderWorld::RecordBatch(StaticBatch batch) {
    // Drops batches whose root had an id but no longer resolves; a batch recorded without a root
    // is kept.
    std::erase_if(m_batches, [](const StaticBatch& b) { return b.root.Id() && !b.root; });
    batch.id = m_nextBatchId++;
    m_batches.push_back(std::move(batch));
    return m_batches.back().id;
}

}  // namespace Vela::Engine
