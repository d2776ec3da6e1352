#include "registry/RegistryTypes.h"

#include "engine/core/TypeRegistry.h"
#include "registry/Base.h"
#include "registry/Delay.h"
#include "registry/ThreadManager.h"

namespace Vela {

void RegisterRegistryTypes(Engine::TypeRegistry& registry) {
    registry.Add<Base, Engine::Component>().NotCreatable();

    registry.Add<Delay, Engine::Component>()
        .Field("delayTime", &Delay::delayTime)
        .Field("autoStopTime", &Delay::autoStopTime)
        .Field("counter", &Delay::counter)
        .Field("been_active", &Delay::been_active)
        .Field("hasInit", &Delay::hasInit)
        .Method("CustomStart", &Delay::CustomStart)
        .Method("DelayFunc", &Delay::DelayFunc)
        .Method("StopFunc", &Delay::StopFunc)
        .Method("StopEffect", &Delay::StopEffect);

    registry.Add<ThreadManager, Engine::Component>();
}

}  // namespace Vela
