/*
 * Collects registration callbacks from static initialisers in one list, then runs them on the
 * shared type registry after the built-in types.
 */
#include "BenchTypes.h"

#include <vector>

#include "assets/AssetsTypes.h"
#include "engine/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "registry/RegistryTypes.h"
#include "ui/UiTypes.h"
#include "update/UpdateTypes.h"

namespace Vela::Bench {
namespace {
std::vector<TypeRegistration>& Registrations() {
    // Constructed on first call, because another file's static initialiser may add to it before
    // this file's statics are set up.
    static std::vector<TypeRegistration> registrations;
    return registrations;
}
}  // namespace

bool AddBenchTypes(TypeRegistration registration) {
    Registrations().push_back(registration);
    return true;
}

void RegisterBenchTypes() {
    Engine::TypeRegistry& registry = Engine::TypeRegistry::Instance();
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    RegisterUpdateTypes(registry);
    Qorvn::RegisterAssetsTypes(registry);
    RegisterUiTypes(registry);
    // Callbacks run in the order they were added, which across source files is unspecified.
    for (TypeRegistration registration : Registrations()) registration(registry);
    registry.Freeze();
}

}  // namespace Vela::Bench
