#pragma once
// The script surface of the network helpers: IPHelper, ADDRESSFAM, NotiConst and the certificate
// pinning.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela {
void RegisterNetHelperTypes(Engine::TypeRegistry& registry);
}
