#pragma once
// The asset module's part of the type registry: the resource manager and the icon-atlas owner.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Qorvn {

void RegisterAssetsTypes(Vela::Engine::TypeRegistry& registry);

}  // namespace Qorvn
