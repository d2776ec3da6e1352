#include "lua/util/UtilScripts.h"

#include <lua.hpp>

#include <stdexcept>
#include <string>

namespace Qorvn {

namespace {

// Bad input is a log line and nil, never an error thrown into the calling script. cjson's own
// messages name the position, not the text, so nothing of the input is echoed.
constexpr const char* kUtilScripts = R"LUA(
local Util = ...
if Util == nil then return end
local function json()
    local cjson = package.loaded["cjson"]
    if cjson == nil then cjson = require("cjson") end
    return cjson
end
function Util.JsonDecode(str)
    if type(str) ~= "string" then
        Util.LogError("Util.JsonDecode: expected a JSON text, got a " .. type(str))
        return nil
    end
    local ok, value = pcall(json().decode, str)
    if not ok then
        Util.LogError("Util.JsonDecode: not JSON: " .. tostring(value))
        return nil
    end
    return value
end
function Util.JsonEncode(obj)
    local ok, text = pcall(json().encode, obj)
    if not ok then
        Util.LogError("Util.JsonEncode: cannot encode: " .. tostring(text))
        return nil
    end
    return text
end
local mounts = Util.GetMounts
function Util.GetMounts(trf, ts)
    local result = mounts(trf)
    if type(ts) == "table" then
        for i = 2, #result, 2 do ts[#ts + 1] = Util.Child(trf, result[i]) end
    end
    return result
end
)LUA";

}  // namespace

void InstallUtilScripts(lua_State* L) {
    if (luaL_loadbuffer(L, kUtilScripts, std::char_traits<char>::length(kUtilScripts), "=Util") != 0)
        throw std::logic_error("Util scripts: " + std::string(lua_tostring(L, -1)));
    lua_getglobal(L, "Util");
    if (lua_pcall(L, 1, 0, 0) != 0) throw std::logic_error("Util scripts: " + std::string(lua_tostring(L, -1)));
}

}  // namespace Qorvn
