#pragma once
// Draws the mesh of its object's `MeshFilter` with a shared material. Two renderers share a
// material when they name the same asset path. Its bounds (Renderer.h) stand for the mesh's.
//
// Static batching (StaticBatching.h) marks it with the root it was batched under and its batch's
// id. A batched renderer draws from the combined mesh, built where its object stood at that time:
// moving the object afterwards no longer moves what is drawn (headless: only the mark records it).

#include "engine/core/FieldValue.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace Vela::Engine {

class SceneObject;

class MeshRenderer : public Renderer {
public:
    static constexpr std::string_view kTypeName = "MeshRenderer";

    AssetPath sharedMaterial;

    bool IsPartOfStaticBatch() const { return m_staticBatchId > 0; }
    // The batching root (null: batched in world space, or not batched) and the batch (0: none).
    Ref<SceneObject> StaticBatchRoot() const { return m_staticBatchRoot; }
    int StaticBatchId() const { return m_staticBatchId; }

private:
    friend class StaticBatching;
    Ref<SceneObject> m_staticBatchRoot;
    int m_staticBatchId = 0;
};

}  // namespace Vela::Engine
