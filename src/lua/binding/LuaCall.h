#pragma once
// Protected calls into a Lua state: the traceback handler, the call depth the context keeps, and
// the log line of a failed call.

#include <string>
#include <string_view>

#include "lua/binding/LuaContext.h"

namespace Qorvn::Binding {

// Calls the function below its `arguments` on the stack; on failure logs "lua error: " with the
// message and traceback, and leaves nothing. On success leaves the results (all of them with
// LUA_MULTRET) and returns their count, or -1 on failure.
int ProtectedCall(LuaContext& context, int arguments, int results = LUA_MULTRET);
// The same with the traceback handler already on the stack at `handler` (pushed with
// PushTraceback before the function): nothing is moved on the stack, and on failure the stack is
// left at the handler (the caller drops it with what lies above).
int ProtectedCallWith(LuaContext& context, int handler, int arguments, int results);
// Pushes the traceback handler; its stack index.
int PushTraceback(LuaContext& context);
// The same for a caller that knows the stack's height (`top`), which saves asking for it.
int PushTraceback(LuaContext& context, int top);

// Pushes the value at a global name or a dotted path through nested tables ("A.B.f"); false
// (nothing pushed) when a part is missing or not a table. With `keepTables` the tables walked
// through stay below the value (the caller drops them with it), which saves moving the stack.
// The path's parts are kept in the context for the next call of the same path; `top` is the
// stack's height when the caller knows it.
bool PushPath(LuaContext& context, std::string_view path, bool keepTables = false, int top = -1);

// The stack's values at and above `first` as log text, for messages.
std::string ErrorText(lua_State* L, int index);

}  // namespace Qorvn::Binding
