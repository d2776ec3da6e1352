#pragma once
// The members of the scripts' `Util` that work on Lua values themselves: `JsonDecode` and
// `JsonEncode` (between JSON text and Lua tables, through the state's cjson), and the `ts` list of
// `GetMounts`, which the binding cannot fill in place. Installed into each state once the
// registry is bound.

struct lua_State;

namespace Qorvn {

void InstallUtilScripts(lua_State* L);

}  // namespace Qorvn
