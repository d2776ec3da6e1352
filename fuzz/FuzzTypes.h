#pragma once
// The engine's types, registered once before the first input (templates name types and fields).

#include "engine/EngineTypes.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::Fuzz {

inline void RegisterTypesOnce() {
    static const bool registered = [] {
        Engine::TypeRegistry& registry = Engine::TypeRegistry::Instance();
        Engine::RegisterEngineTypes(registry);
        registry.Freeze();
        return true;
    }();
    (void)registered;
}

}  // namespace Vela::Fuzz
