#pragma once
// One combined draw made by static batching (StaticBatching.h): the renderers of one material
// under one batching root, with the counts the combined mesh holds.

#include "engine/core/FieldValue.h"
#include "engine/core/Object.h"

namespace Vela::Engine {

class SceneObject;

struct StaticBatch {
    int id = 0;
    Ref<SceneObject> root;  // null: world space
    AssetPath material;
    int rendererCount = 0;
    long long vertexCount = 0;
};

}  // namespace Vela::Engine
