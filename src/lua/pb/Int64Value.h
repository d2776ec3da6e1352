#pragma once
// 64-bit integers in Lua, whose numbers are doubles: a value that a double holds exactly
// (|v| <= 2^53) is a number, any other a decimal string. Scripts may pass either back.

#include <cstdint>
#include <string>

struct lua_State;

namespace Vela::LuaPb {

void PushInt64(lua_State* L, std::int64_t value);
void PushUInt64(lua_State* L, std::uint64_t value);

// The integer at `index` (a number with no fraction, or a decimal string) if it lies within
// [minimum, maximum]; otherwise false and `error` says why.
bool ToInt64(lua_State* L, int index, std::int64_t minimum, std::int64_t maximum, std::int64_t& value,
             std::string& error);
bool ToUInt64(lua_State* L, int index, std::uint64_t maximum, std::uint64_t& value, std::string& error);

}  // namespace Vela::LuaPb
