#pragma once
// Binds the frozen type registry into a Lua state. The dispatch plan — per type, every member it
// offers with its base chain's folded in, overloads grouped — is built once per process from the
// registry; each state then gets one metatable per type index whose method, getter and setter
// tables hold a C closure per member, so a call looks up no name in C++.
//
// What scripts see (docs/lua.md): a global class table per registered type (static functions
// and static fields; `typeof(Class)` names the type), a global table per enumeration, objects as
// handles with methods, properties, fields and events, `IsNull(x)` for nil and destroyed objects.

#include "lua/binding/LuaContext.h"

namespace Qorvn::Binding {

// Makes the metatables, class tables and enum tables of every registered type in the state of
// `context` and the helpers scripts use. The registry must be frozen.
void BindRegistry(LuaContext& context);

}  // namespace Qorvn::Binding
