// Figures of the Lua binding: what a script pays for calling a registered member, reading a
// registered property and passing a string through the registry's typed path, what a dotted call
// from C++ costs through the Lua manager, and how much Lua memory an object handle takes. Each is
// set against the plain Lua C API doing the same work in the same state.

#include <lua.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BenchTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "lua/LuaManager.h"
#include "lua/LuaTypes.h"
#include "lua/binding/LuaContext.h"
#include "lua/binding/LuaState.h"
#include "lua/binding/LuaValues.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;

// The component the scripts call into. The members are not inlined, so the bound path and the
// bare C functions pay for the same real call and do the same work.
class LuaBenchCalculator : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "LuaBenchCalculator";

    [[gnu::noinline]] double Add(double a, double b) {
        ++calls;
        return a + b;
    }
    [[gnu::noinline]] double Value() const { return value; }
    [[gnu::noinline]] double Length(std::string_view text) {
        ++calls;
        return static_cast<double>(text.size());
    }

    double value = 0.5;
    std::uint64_t calls = 0;
};

// The Lua module's own types (the manager and its looper) and the calculator; the lua module is
// linked only into this program's figures, so its registration is made here.
const bool kTypes = Bench::AddBenchTypes([](Engine::TypeRegistry& registry) {
    Qorvn::RegisterLuaTypes(registry);
    registry.Add<LuaBenchCalculator, Engine::Component>()
        .Method("Add", &LuaBenchCalculator::Add)
        .Method("Length", &LuaBenchCalculator::Length)
        .Property("value", &LuaBenchCalculator::Value)
        .Field("rawValue", &LuaBenchCalculator::value);
});

// Lua loop iterations per timed body: long enough that entering the loop from C is noise, short
// enough that a sample holds several bodies.
constexpr int kLoopCalls = 100'000;

// A running Lua state the way the game gets one: a Lua manager on a scene object of a fresh
// engine, started without a game (it logs that there is no resource manager and no Client.lua;
// those lines are kept off the console).
struct RunningLua {
    Engine::Engine engine;
    Engine::Ref<Engine::SceneObject> host;
    Engine::Ref<Qorvn::LuaManager> manager;
    lua_State* L = nullptr;

    RunningLua() {
        host = engine.CreateObject("LuaBench");
        manager = host->AddComponent<Qorvn::LuaManager>();
        if (!manager) throw std::runtime_error("the Lua manager could not be added");
        {
            Engine::LogCapture quiet;
            manager->InitStart();
        }
        if (!manager->IsLuaRun() || !manager->State()) throw std::runtime_error("the Lua state did not start");
        L = manager->State()->Raw();
    }

    Qorvn::Binding::LuaContext& Context() const { return manager->State()->Context(); }

    void Run(const char* chunk) const {
        if (luaL_dostring(L, chunk) != 0) {
            const std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw std::runtime_error("lua: " + message);
        }
    }

    // The function a chunk returns, kept in the registry.
    int Function(const char* chunk) const {
        if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0 || !lua_isfunction(L, -1)) {
            const std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "the chunk returns no function";
            lua_pop(L, 1);
            throw std::runtime_error("lua: " + message);
        }
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    void PushObject(Engine::Object* object) const {
        Qorvn::Binding::LuaSink sink(Context());
        sink.ObjectHandle(object);
    }

    // Runs a loop function (object, count) -> number, returning the number.
    double Loop(int function, Engine::Object* object, int count) const {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        PushObject(object);
        lua_pushinteger(L, count);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            const std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw std::runtime_error("lua: " + message);
        }
        const double result = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return result;
    }

    std::size_t MemoryBytes() const {
        return static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 +
               static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    }
};

LuaBenchCalculator* Calculator(lua_State* L) {
    return static_cast<LuaBenchCalculator*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// The bare C functions of the references: the object as an upvalue, arguments read straight off
// the stack.
int BareAdd(lua_State* L) {
    lua_pushnumber(L, Calculator(L)->Add(lua_tonumber(L, 1), lua_tonumber(L, 2)));
    return 1;
}
int BareValue(lua_State* L) {
    lua_pushnumber(L, Calculator(L)->Value());
    return 1;
}
int BareLength(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    lua_pushnumber(L, Calculator(L)->Length(std::string_view(text, length)));
    return 1;
}

void RegisterBare(lua_State* L, const char* name, lua_CFunction function, LuaBenchCalculator* calculator) {
    lua_pushlightuserdata(L, calculator);
    lua_pushcclosure(L, function, 1);
    lua_setglobal(L, name);
}

// Times a bound loop against its bare loop; both must give `expected` for every body, so a loop
// that stopped calling (or called the wrong member) fails the figure instead of timing nothing.
Bench::PairTiming TimeLoops(const RunningLua& lua, LuaBenchCalculator* calculator, const char* bound,
                            const char* bare, double expected) {
    const int boundLoop = lua.Function(bound);
    const int bareLoop = lua.Function(bare);
    bool wrong = false;
    const auto timing = Bench::MeasurePair([&] { wrong |= lua.Loop(boundLoop, calculator, kLoopCalls) != expected; },
                                           [&] { wrong |= lua.Loop(bareLoop, calculator, kLoopCalls) != expected; });
    luaL_unref(lua.L, LUA_REGISTRYINDEX, boundLoop);
    luaL_unref(lua.L, LUA_REGISTRYINDEX, bareLoop);
    if (wrong) throw std::runtime_error("a loop returned the wrong sum");
    return {timing.vela / kLoopCalls, timing.reference / kLoopCalls};
}

LuaBenchCalculator* MakeCalculator(RunningLua& lua) {
    auto object = lua.engine.CreateObject("Calculator");
    auto calculator = object->AddComponent<LuaBenchCalculator>();
    if (!calculator) throw std::runtime_error("the calculator could not be added");
    return calculator.Get();
}

// Sum of i + 2 for i = 1..n.
constexpr double kAddSum = static_cast<double>(kLoopCalls) * (kLoopCalls + 1) / 2 + 2.0 * kLoopCalls;

}  // namespace

// obj:Add(i, 2) on a registered component (method lookup through the object's __index, the
// registry's invoker reading two numbers) against a global C function calling the same member.
VELA_BENCH_FIGURE("lua.bound_method_vs_cfunction") {
    RunningLua lua;
    LuaBenchCalculator* calculator = MakeCalculator(lua);
    RegisterBare(lua.L, "BenchAdd", BareAdd, calculator);
    const auto timing = TimeLoops(lua, calculator,
                                  "return function(obj, n) local s = 0 for i = 1, n do s = s + obj:Add(i, 2) end return s end",
                                  "return function(obj, n) local s = 0 for i = 1, n do s = s + BenchAdd(i, 2) end return s end",
                                  kAddSum);
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/call", .target = 1.5};
}

// obj.value, a registered property (getter), against a global C function returning the same value.
VELA_BENCH_FIGURE("lua.bound_property_vs_cfunction") {
    RunningLua lua;
    LuaBenchCalculator* calculator = MakeCalculator(lua);
    RegisterBare(lua.L, "BenchValue", BareValue, calculator);
    const auto timing = TimeLoops(lua, calculator,
                                  "return function(obj, n) local s = 0 for i = 1, n do s = s + obj.value end return s end",
                                  "return function(obj, n) local s = 0 for i = 1, n do s = s + BenchValue() end return s end",
                                  calculator->value * kLoopCalls);
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/read", .target = 2};
}

// obj:Length("bench") (a std::string_view parameter) against a global C function reading the
// string with lua_tolstring and calling the same member.
VELA_BENCH_FIGURE("lua.bound_string_arg_vs_cfunction") {
    RunningLua lua;
    LuaBenchCalculator* calculator = MakeCalculator(lua);
    RegisterBare(lua.L, "BenchLength", BareLength, calculator);
    const auto timing =
        TimeLoops(lua, calculator,
                  "return function(obj, n) local s = 0 for i = 1, n do s = s + obj:Length('bench') end return s end",
                  "return function(obj, n) local s = 0 for i = 1, n do s = s + BenchLength('bench') end return s end",
                  5.0 * kLoopCalls);
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/call", .target = 2};
}

// LuaManager::CallFunction("A.B.f", 1.0f, 2.0f) from C++ against the C API sequence a caller would
// write by hand: two lookups by name, the function, two numbers, lua_pcall.
VELA_BENCH_FIGURE("lua.callfunction_dotted_vs_capi") {
    RunningLua lua;
    // f counts its calls, so both sides are checked to have reached it every time.
    lua.Run("calls = 0 A = {B = {f = function(a, b) calls = calls + 1 return a + b end}}");
    lua_State* L = lua.L;
    Qorvn::LuaManager& manager = *lua.manager;
    std::uint64_t ours = 0, theirs = 0;
    {
        Engine::LogCapture quiet;
        manager.CallFunction("A.B.f", 1.0f, 2.0f);
        if (!quiet.Entries().empty()) throw std::runtime_error("CallFunction logged: " + quiet.Entries().front().message);
    }
    lua.Run("calls = 0");
    const auto timing = Bench::MeasurePair(
        [&] {
            manager.CallFunction("A.B.f", 1.0f, 2.0f);
            ++ours;
        },
        [&] {
            lua_getglobal(L, "A");
            lua_getfield(L, -1, "B");
            lua_getfield(L, -1, "f");
            lua_pushnumber(L, 1.0);
            lua_pushnumber(L, 2.0);
            if (lua_pcall(L, 2, 0, 0) != 0) throw std::runtime_error("lua: " + std::string(lua_tostring(L, -1)));
            lua_pop(L, 2);
            ++theirs;
        });
    lua_getglobal(L, "calls");
    const auto counted = static_cast<std::uint64_t>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (counted != ours + theirs) throw std::runtime_error("A.B.f was not reached by every call");
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/call", .target = 1.3};
}

namespace {

constexpr int kReferenceCount = 10'000;

// Lua memory that filling a fresh array of kReferenceCount values with `push` adds, after full
// collections on both sides (so only what the array keeps alive is counted).
template <class Push>
double GrowthPerValue(const RunningLua& lua, Push&& push) {
    lua_State* L = lua.L;
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    const std::size_t before = lua.MemoryBytes();
    lua_createtable(L, kReferenceCount, 0);
    for (int i = 0; i < kReferenceCount; ++i) {
        push(i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    const std::size_t after = lua.MemoryBytes();
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return (static_cast<double>(after) - static_cast<double>(before)) / kReferenceCount;
}

}  // namespace

// Bytes of Lua memory per object handle a script holds: 10 000 live scene objects, each reaching
// Lua for the first time, stored in an array. The growth counts the handle's userdata, its entry
// in the binding's weak object cache (with the cache's share of growth slack) and the array slot;
// the slot is taken off by subtracting an array of 10 000 light values built the same way. The
// reference is the same for 10 000 bare userdata of the handle's payload in the same state, so
// the ratio is what the cache adds to a userdata.
VELA_BENCH_FIGURE("lua.bytes_per_object_ref") {
    RunningLua lua;
    lua_State* L = lua.L;
    std::vector<Engine::Ref<Engine::SceneObject>> objects;
    objects.reserve(kReferenceCount);
    for (int i = 0; i < kReferenceCount; ++i) objects.push_back(lua.engine.CreateObject("Held" + std::to_string(i)));

    static int lightTarget = 0;
    const double light = GrowthPerValue(lua, [&](int) { lua_pushlightuserdata(L, &lightTarget); });
    const double handles = GrowthPerValue(lua, [&](int i) { lua.PushObject(objects[i].Get()); });
    const double bare = GrowthPerValue(lua, [&](int) {
        auto* box = static_cast<Qorvn::Binding::ObjectBox*>(lua_newuserdata(L, sizeof(Qorvn::Binding::ObjectBox)));
        *box = Qorvn::Binding::ObjectBox{};
    });
    // Every object must have come back as a handle, not as nil.
    lua.PushObject(objects.back().Get());
    const bool isHandle = Qorvn::Binding::ToBox(L, -1) != nullptr;
    lua_pop(L, 1);
    if (!isHandle) throw std::runtime_error("a scene object did not reach Lua as a handle");
    return {.vela = handles - light, .reference = bare - light, .unit = "bytes/ref", .target = 2};
}
