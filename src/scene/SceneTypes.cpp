/*
 * Registers `VisibleOrInvisible`, with its base `Engine::Component` and its `ps` field, in the
 * given type registry.
 */
#include "scene/SceneTypes.h"

#include "engine/core/TypeRegistry.h"
#include "scene/VisibleOrInvisible.h"

namespace Vela {

void RegisterSceneTypes(Engine::TypeRegistry& registry) {
    registry.Add<VisibleOrInvisible, Engine::Component>().Field("ps", &VisibleOrInvisible::ps);
}

}  // namespace Vela
