#pragma once
// The type registration of the benchmark program: the engine's types and the figures' own
// component types, added at static initialisation with `AddBenchTypes`, registered and frozen by
// `main` before the first figure runs.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela::Bench {

using TypeRegistration = void (*)(Engine::TypeRegistry&);

// For a namespace-scope initialiser: `const bool kTypes = AddBenchTypes([](TypeRegistry& r) {...});`
bool AddBenchTypes(TypeRegistration registration);
void RegisterBenchTypes();

}  // namespace Vela::Bench
