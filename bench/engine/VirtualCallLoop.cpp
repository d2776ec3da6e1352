/*
 * Calls OnUpdate through each pointer in span order; none may be null.
 */
#include "engine/VirtualCallLoop.h"

namespace Vela::Bench {

void CallOnUpdate(std::span<Engine::Component* const> components) {
    for (Engine::Component* component : components) component->OnUpdate();
}

}  // namespace Vela::Bench
