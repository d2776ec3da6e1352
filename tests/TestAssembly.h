#pragma once
// The type registration of a test program: the modules it tests (`RegisterModuleTypes`, one per
// program) and the test files' own component types, added at static initialisation with
// `AddTestTypes`. Everything is registered, and the registry frozen, before the first test runs,
// as the program's assembly does before the first frame.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela::Testing {

using TypeRegistration = void (*)(Engine::TypeRegistry&);

// For a namespace-scope initialiser: `const bool kTypes = AddTestTypes([](TypeRegistry& r) {...});`
bool AddTestTypes(TypeRegistration registration);

// Defined once per test program.
void RegisterModuleTypes(Engine::TypeRegistry& registry);

}  // namespace Vela::Testing
