#pragma once
// The engine's part of the type registry (the object, scene object and component base types, the
// engine's components and its enumerations); it also installs the engine's assembly.

namespace Vela::Engine {

class TypeRegistry;

void RegisterEngineTypes(TypeRegistry& registry);

}  // namespace Vela::Engine
