/*
 * Runs a built-in Lua chunk that defines the vector and colour classes, the beats and the waiting
 * coroutines, then keeps the class tables as metatables in the context. Each class table is its
 * own __index, so one table serves as both class and metatable. A beat fires over a copy of its
 * list, which leaves out handlers added meanwhile, and skips those that Remove has marked. The
 * coroutine waits yield a tag and a value, so coroutine.wait(0.5) yields "seconds" and 0.5 to
 * whatever resumes the coroutine.
 */
#include "lua/binding/LuaPrelude.h"

#include <stdexcept>
#include <string>

#include "lua/binding/LuaTasks.h"

namespace Qorvn::Binding {

namespace {

// Vectors and colours are tables with x, y, z, w (r, g, b, a) and these metatables; the binding
// reads any table of that form (or an array of numbers) and gives back these.
constexpr const char* kPrelude = R"LUA(
local sqrt = math.sqrt

local function vector(name, keys)
    local class = {}
    class.__index = class
    class.__name = name
    local n = #keys
    class.New = function(...)
        local v, args = {}, {...}
        for i = 1, n do v[keys[i]] = args[i] or 0 end
        return setmetatable(v, class)
    end
    class.__add = function(a, b)
        local v = {}
        for i = 1, n do local k = keys[i]; v[k] = a[k] + b[k] end
        return setmetatable(v, class)
    end
    class.__sub = function(a, b)
        local v = {}
        for i = 1, n do local k = keys[i]; v[k] = a[k] - b[k] end
        return setmetatable(v, class)
    end
    class.__mul = function(a, b)
        if type(a) == "number" then a, b = b, a end
        local v = {}
        for i = 1, n do local k = keys[i]; v[k] = a[k] * b end
        return setmetatable(v, class)
    end
    class.__unm = function(a)
        local v = {}
        for i = 1, n do local k = keys[i]; v[k] = -a[k] end
        return setmetatable(v, class)
    end
    class.__eq = function(a, b)
        for i = 1, n do local k = keys[i]; if a[k] ~= b[k] then return false end end
        return true
    end
    class.__tostring = function(a)
        local parts = {}
        for i = 1, n do parts[i] = string.format("%.2f", a[keys[i]]) end
        return "(" .. table.concat(parts, ", ") .. ")"
    end
    class.Magnitude = function(a)
        local s = 0
        for i = 1, n do local c = a[keys[i]]; s = s + c * c end
        return sqrt(s)
    end
    return class
end

Vector2 = vector("Vector2", {"x", "y"})
Vector3 = vector("Vector3", {"x", "y", "z"})
Vector4 = vector("Vector4", {"x", "y", "z", "w"})
Quaternion = vector("Quaternion", {"x", "y", "z", "w"})
Color = vector("Color", {"r", "g", "b", "a"})
local colorNew = Color.New
Color.New = function(r, g, b, a) return colorNew(r, g, b, a or 1) end

-- The looper fires these every frame: UpdateBeat(deltaTime, unscaledDeltaTime),
-- LateUpdateBeat(), FixedUpdateBeat(fixedDeltaTime). Handlers added while one fires run from the
-- next time; removal takes effect at once.
local function beat(name)
    local b = {name = name, list = {}}
    function b:Add(func, obj)
        self.list[#self.list + 1] = {func = func, obj = obj}
    end
    function b:Remove(func, obj)
        for i, h in ipairs(self.list) do
            if h.func == func and h.obj == obj then
                h.removed = true
                table.remove(self.list, i)
                return true
            end
        end
        return false
    end
    function b:Fire(...)
        local snapshot = {unpack(self.list)}
        for _, h in ipairs(snapshot) do
            if not h.removed then
                if h.obj ~= nil then h.func(h.obj, ...) else h.func(...) end
            end
        end
    end
    return b
end
UpdateBeat = beat("UpdateBeat")
LateUpdateBeat = beat("LateUpdateBeat")
FixedUpdateBeat = beat("FixedUpdateBeat")

-- Coroutines that the engine resumes: started with coroutine.start(f, ...), they may wait for
-- seconds of game time (wait) or real time (waitrealtime), frames (step), the end of the frame
-- (waitforendofframe) or a condition (waituntil); coroutine.stop(co) ends one.
local yield, engineStart, engineStop = coroutine.yield, ...
function coroutine.start(f, ...)
    local co = coroutine.create(f)
    engineStart(co, ...)
    return co
end
function coroutine.stop(co) engineStop(co) end
function coroutine.wait(seconds) return yield("seconds", seconds) end
function coroutine.waitrealtime(seconds) return yield("realseconds", seconds) end
function coroutine.step(frames) return yield("frames", frames or 1) end
function coroutine.waitforendofframe() return yield("endofframe") end
function coroutine.waituntil(condition) return yield("until", condition) end
)LUA";

// Takes the table a global holds at this moment. luaL_ref pops it, so the stack is left unchanged.
// The reference is to the table and not to the name: a script that later assigns another value to
// the global does not change the metatable in the context.
void SetMeta(LuaContext& context, const char* global, int& ref) {
    lua_getglobal(context.L, global);
    ref = luaL_ref(context.L, LUA_REGISTRYINDEX);
}

}  // namespace

// Needs the standard libraries open, since the chunk uses math, string, table and coroutine. It
// sets globals and adds functions to the coroutine table, and replaces Color.New so that a missing
// alpha becomes 1: Color.New(1, 0, 0) gives 1, 0, 0, 1, while Vector3.New(1) fills up with zeros
// to 1, 0, 0.
void RunPrelude(LuaContext& context) {
    lua_State* L = context.L;
    // This only compiles the chunk and leaves it on the stack as a function. The "=" makes Lua
    // show the name as plain "prelude" in messages.
    if (luaL_loadbuffer(L, kPrelude, std::char_traits<char>::length(kPrelude), "=prelude") != 0)
        throw std::logic_error("lua prelude: " + std::string(lua_tostring(L, -1)));
    // The two functions reach the chunk as its "..." and end up in the locals engineStart and
    // engineStop, so their order here must match the order there. They stay locals of the chunk:
    // scripts get to them through coroutine.start and coroutine.stop.
    lua_pushcfunction(L, StartScriptTask);
    lua_pushcfunction(L, StopScriptTask);
    // Takes the chunk and its two arguments off the stack and drops any results. The handler index
    // 0 means that an error carries its message without a traceback.
    if (lua_pcall(L, 2, 0, 0) != 0) throw std::logic_error("lua prelude: " + std::string(lua_tostring(L, -1)));
    // The globals exist only once the chunk has run. The slots follow the order given at
    // vectorMeta, with Quaternion last at 3.
    SetMeta(context, "Vector2", context.vectorMeta[0]);
    SetMeta(context, "Vector3", context.vectorMeta[1]);
    SetMeta(context, "Vector4", context.vectorMeta[2]);
    SetMeta(context, "Quaternion", context.vectorMeta[3]);
    SetMeta(context, "Color", context.colorMeta);
}

}  // namespace Qorvn::Binding
