#pragma once
// The reference loop of the frame figures: one virtual OnUpdate call per component.

#include <span>

#include "engine/core/Component.h"

namespace Vela::Bench {

// Lives in a file of its own that never sees the component types it is called with, and is not
// inlined, so the compiler can neither devirtualise the calls nor inline their empty bodies: each
// one is a real indirect call, as in the engine's update loop.
[[gnu::noinline]] void CallOnUpdate(std::span<Engine::Component* const> components);

}  // namespace Vela::Bench
