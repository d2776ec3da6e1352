#pragma once
// The scripts' "pb" module: protobuf messages as Lua tables, against descriptor sets that the
// scripts load at run time (docs/lua-pb.md has the surface). Lua headers stay out of here.

struct lua_State;

extern "C" int luaopen_pb(lua_State* L);
