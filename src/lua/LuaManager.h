#pragma once
// Owner of the client's Lua state. Registered at boot under "LuaManager"; the state itself is made
// once the resource check has finished (`InitStart`), which comes with the scripting layer.

#include "registry/Base.h"

namespace Qorvn {

class LuaManager : public Vela::Base {
public:
    static constexpr std::string_view kTypeName = "LuaManager";
};

}  // namespace Qorvn
