#pragma once
// Script coroutines as engine tasks: `coroutine.start(f, ...)` makes a Lua coroutine and starts a
// task on the context's task host that resumes it and, at each yield, waits for what it asked
// (seconds, real seconds, frames, the end of the frame, a condition). Stopping the host's tasks
// (the Lua manager's `Close`) or destroying the host ends them without resuming them again.

#include "lua/binding/LuaContext.h"

namespace Qorvn::Binding {

// Lua: (thread, arguments...) -> nothing.
int StartScriptTask(lua_State* L);
// Lua: (thread) -> nothing.
int StopScriptTask(lua_State* L);

}  // namespace Qorvn::Binding
