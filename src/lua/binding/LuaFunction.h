#pragma once
// Script functions handed to the framework: a reference to the Lua function in the registry of
// the state it was made in, released when the last holder lets go. Calls run protected, with the
// traceback logged on error; a call after the state was closed is refused and logged.

#include <functional>
#include <memory>
#include <span>

#include "engine/core/ScriptFunction.h"
#include "lua/binding/LuaContext.h"

namespace Qorvn::Binding {

// The function at `index` as a framework value.
Vela::Engine::ScriptFunction MakeScriptFunction(LuaContext& context, int index);
// Pushes the Lua function a framework value holds; nil when it holds none of this state.
void PushScriptFunction(LuaContext& context, const Vela::Engine::ScriptFunction& function);

// Calls the functions in order with one set of arguments, pushed once: the handlers of one event
// share its values (a table one handler changes is the table the next one gets). Before each call
// `keepGoing` is asked; false ends the run. A function of another state, or one called after its
// state closed, goes through its own call (and is refused there).
void CallEach(std::span<const Vela::Engine::ScriptFunction> functions, const Vela::Engine::CallArguments& arguments,
              const std::function<bool()>& keepGoing);

// Every context's life: the functions keep it weakly so they see it end.
std::shared_ptr<LuaContext> SharedContext(LuaContext& context);
void SetSharedContext(LuaContext& context, std::weak_ptr<LuaContext> shared);

}  // namespace Qorvn::Binding
