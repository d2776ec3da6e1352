/*
 * Registers the sound manager with Base as its base type.
 */
#include "audio/AudioTypes.h"

#include "audio/SoundManager.h"
#include "engine/core/TypeRegistry.h"

namespace Vela {

void RegisterAudioTypes(Engine::TypeRegistry& registry) { registry.Add<SoundManager, Base>(); }

}  // namespace Vela
