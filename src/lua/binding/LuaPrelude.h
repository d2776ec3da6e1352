#pragma once
// The script-side helpers every state gets after the classes are bound: value classes for vectors
// and colours, the per-frame beats the looper fires, and coroutines that wait on the engine.

#include "lua/binding/LuaContext.h"

namespace Qorvn::Binding {

void RunPrelude(LuaContext& context);

}  // namespace Qorvn::Binding
