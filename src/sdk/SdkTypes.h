#pragma once
// The SDK module's part of the type registry: the SDK bridge manager, the SDKs it forwards to and
// their whole script surface.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela {

void RegisterSdkTypes(Engine::TypeRegistry& registry);

}  // namespace Vela
