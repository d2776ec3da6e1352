/*
 * Owns the Lua state from InitStart to Close and carries the framework's calls into it. A script
 * may close the state or destroy the manager while it runs, so calls hold a Ref to the manager and
 * afterwards go to FinishClose if it is still alive, or to SettleAbandoned if not. Close disposes
 * of the state, but the memory is freed only when no call is left inside it. Before InitStart and
 * after Close, IsLuaRun is false and calls into scripts return early.
 */
#include "lua/LuaManager.h"

#include <lua.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "lua/LuaLoader.h"
#include "lua/LuaLooper.h"
#include "lua/binding/LuaCall.h"
#include "lua/binding/LuaContext.h"
#include "lua/binding/LuaFunction.h"
#include "lua/binding/LuaState.h"
#include "lua/binding/LuaValues.h"

namespace Qorvn {

using namespace Vela::Engine;
using Binding::LuaContext;

namespace {

constexpr const char* kNoState = "m_lua == null";
constexpr const char* kNoFunction = "获取不到lua 接口";

// The arguments of the array form of CallFunction, kinds as they come.
class ListArguments final : public CallArguments {
public:
    explicit ListArguments(const FieldList& values) : m_values(values) {}
    int Count() const override { return static_cast<int>(m_values.size()); }
    void Push(ValueSink& sink) const override {
        // One sink call for each entry, with empty values sent as nil, so later arguments keep
        // their positions: {1, empty, "x"} arrives as 1, nil, "x".
        for (const FieldValue& value : m_values) {
            if (value.IsEmpty()) sink.Nil();
            else if (auto* b = value.As<bool>()) sink.Bool(*b);
            else if (auto* i = value.As<std::int64_t>()) sink.Integer(*i);
            else if (auto* d = value.As<double>()) sink.Number(*d);
            else if (auto* s = value.As<std::string>()) sink.String(*s);
            else if (auto* bytes = value.As<Bytes>()) sink.Bytes(*bytes);
            else if (auto* ref = value.As<RefValue>()) sink.ObjectHandle(ObjectTable::Instance().Resolve(ref->id));
            else if (auto* f = value.As<ScriptFunction>()) sink.Function(*f);
            else if (auto* t = value.As<TypeRef>()) sink.Type(t->type);
            else sink.Composite(value, Binding::KindOfValue(value));
        }
    }

private:
    // A reference, not a copy: the list has to outlive this object. CallFunction creates, pushes
    // and drops it within one statement.
    const FieldList& m_values;
};

// A result of a call as a `FieldValue` of the kind the Lua value is.
FieldValue ResultValue(LuaContext& context, int index) {
    // Kind Any leaves the choice of kind to the Lua value itself. A value that cannot be read
    // becomes an empty FieldValue, so the results keep their count and order.
    ValueType any;
    any.kind = FieldKind::Any;
    return Binding::ReadComposite(context, index, any).value_or(FieldValue{});
}

}  // namespace

LuaManager::LuaManager() = default;
LuaManager::~LuaManager() = default;

void LuaManager::InitStart() {
    VELA_ASSERT_MAIN_THREAD();
    if (m_lua) {
        Log::Error("LuaManager.InitStart: the Lua state is already running; Close it first");
        return;
    }
    // Made before any script runs, because its constructor makes it the current loader, the one
    // that require asks.
    loader = std::make_unique<LuaLoader>();
    m_lua = std::make_unique<LuaState>();
    m_lua->OpenLibraries();
    lua_settop(m_lua->Raw(), 0);
    m_lua->Bind(this);
    // Has to precede Client.lua, whose require calls search the registered bundles. In
    // source-folder mode this call returns at once.
    loader->AddBundle("lua");
    m_lua->Start();
    const Ref<LuaManager> alive(this);
    if (m_lua->DoFile("Client.lua") && alive) {
        if (ScriptFunction start = GetFunction("", "Start")) {
            start.Call(Detail::TypedArguments<>());
            start.Reset();
        } else {
            Log::Error("Client.lua defines no global function Start");
        }
    }
    if (!alive) return Binding::SettleAbandoned();  // the scripts destroyed the manager's object as they started
    // A Close made by the starting script could not free the state while that script was inside
    // it, so it is finished here. Returning also keeps a closed state from getting a looper.
    if (!m_lua || m_lua->Disposed()) return FinishClose();  // the scripts closed the state as it started
    loop = Owner().AddComponent<LuaLooper>();
    if (loop) loop->SetManager(Ref<LuaManager>(this));
}

FieldList LuaManager::DoFile(std::string_view filename) {
    FieldList values;
    if (!IsLuaRun()) return values;
    const Ref<LuaManager> alive(this);
    LuaContext& context = m_lua->Context();
    lua_State* L = context.L;
    const int top = lua_gettop(L);
    int count = 0;
    if (m_lua->DoFile(std::string(filename).c_str(), &count)) {
        // Results lie just above the old top: with top 2 and count 3 they are read from slots 3, 4
        // and 5, and lua_settop then drops them. Both steps come before FinishClose, which may
        // free the state.
        for (int i = 1; i <= count; ++i) values.push_back(ResultValue(context, top + i));
        lua_settop(L, top);
    }
    if (alive) FinishClose();
    else Binding::SettleAbandoned();
    return values;
}

void LuaManager::MY_DoFile(std::string_view filename) {
    if (!IsLuaRun()) return;
    const Ref<LuaManager> alive(this);
    m_lua->DoFile(std::string(filename).c_str());
    if (alive) FinishClose();
    else Binding::SettleAbandoned();
}

std::optional<FieldList> LuaManager::CallFunction(std::string_view funcName, const FieldList& args) {
    if (!IsLuaRun()) return std::nullopt;
    const Ref<LuaManager> alive(this);
    LuaContext& context = m_lua->Context();
    lua_State* L = context.L;
    const int top = lua_gettop(L);
    if (!Binding::PushPath(context, funcName)) return std::nullopt;
    Binding::LuaSink sink(context);
    ListArguments(args).Push(sink);
    const int count = Binding::ProtectedCall(context, static_cast<int>(args.size()));
    std::optional<FieldList> results;
    // A negative count is a failed call and leaves nullopt. A function that returns nothing has
    // count 0 and gives an empty list, so a caller can tell the two apart.
    if (count >= 0) {
        results.emplace();
        for (int i = 1; i <= count; ++i) results->push_back(ResultValue(context, top + i));
        lua_settop(L, top);
    }
    if (alive) FinishClose();
    else Binding::SettleAbandoned();
    return results;
}

void LuaManager::CallFunction(std::string_view funcName) {
    // Checked here because CallTyped is silent when no state runs, and this overload has to log
    // that case.
    if (!IsLuaRun()) {
        Log::Error(kNoState);
        return;
    }
    CallTyped(funcName, Detail::TypedArguments<>(), nullptr);
}

bool LuaManager::CallTyped(std::string_view path, const CallArguments& arguments, CallResults* results, Missing missing) {
    if (!IsLuaRun()) return false;
    // A script may destroy the manager's object during the call: after it, only locals are used
    // unless the manager is still alive (the state itself outlives such a call, see ~LuaState).
    const Ref<LuaManager> alive(this);
    LuaContext& context = m_lua->Context();
    lua_State* L = context.L;
    const int top = lua_gettop(L);
    // The handler first and the path's tables left in place: the call moves nothing on the stack.
    const int handler = Binding::PushTraceback(context, top);
    // The traceback handler is already on the stack, so a failed lookup must restore the top as
    // well.
    if (!Binding::PushPath(context, path, true, handler)) {
        lua_settop(L, top);
        if (missing == Missing::Log) Log::Error(kNoFunction);
        return false;
    }
    Binding::LuaSink sink(context);
    arguments.Push(sink);
    // The slot of the function, where its results will start. It is counted back from the top
    // because the path's tables lie below it in varying number: with the function in slot 5 and
    // two arguments the top is 7, and 7 - 2 gives 5. Without results the value is not used.
    const int first = results ? lua_gettop(L) - arguments.Count() : 0;
    const int count = Binding::ProtectedCallWith(context, handler, arguments.Count(), results ? LUA_MULTRET : 0);
    // The results are converted while they are still on the stack; lua_settop then removes them
    // together with the handler and the path's tables, after a failed call too.
    if (count >= 0 && results) results->Read(Binding::LuaSource(context, first, count));
    lua_settop(L, top);
    if (alive) FinishClose();
    else Binding::SettleAbandoned();
    return count >= 0;
}

ScriptFunction LuaManager::GetFunction(std::string_view pModule, std::string_view pFunc) {
    if (!IsLuaRun()) return {};
    lua_State* L = m_lua->Raw();
    // An empty module means a global function: "" and "Start" give "Start", while "LoginCtrl" and
    // "FunServiceflag" give "LoginCtrl.FunServiceflag".
    const std::string path = pModule.empty() ? std::string(pFunc) : std::string(pModule) + "." + std::string(pFunc);
    if (!Binding::PushPath(m_lua->Context(), path)) return {};
    // The path may lead to a value that is not a function; it is popped so that the stack ends as
    // it began.
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return {};
    }
    ScriptFunction function = Binding::MakeScriptFunction(m_lua->Context(), -1);
    lua_pop(L, 1);
    return function;
}

void LuaManager::CallModule(std::string_view pModule, std::string_view pFunc, const CallArguments& arguments) {
    ScriptFunction function = GetFunction(pModule, pFunc);
    // GetFunction is also empty when no state runs, so the same message is logged in that case.
    if (!function) {
        Log::Error(std::string(pModule) + "." + std::string(pFunc) + " 不存在");
        return;
    }
    const Ref<LuaManager> alive(this);
    function.Call(arguments);
    if (alive) FinishClose();
    else Binding::SettleAbandoned();
}

void LuaManager::CallLuaUIFunc(std::string_view pModule, std::string_view pFunc, const std::vector<Ref<Component>>& pUseWidget,
                               const std::vector<Ref<SceneObject>>& pUseGO, Ref<Component> pScp) {
    CallModule(pModule, pFunc, Detail::TypedArguments<std::vector<Ref<Component>>, std::vector<Ref<SceneObject>>, Ref<Component>>(
                                   pUseWidget, pUseGO, pScp));
}

void LuaManager::CallLuaUIFunc(std::string_view pModule, std::string_view pFunc) {
    class ThreeNils final : public CallArguments {
    public:
        // Must equal the number of values Push sends, since the call takes its argument count from
        // here.
        int Count() const override { return 3; }
        void Push(ValueSink& sink) const override {
            for (int i = 0; i < 3; ++i) sink.Nil();
        }
    };
    CallModule(pModule, pFunc, ThreeNils());
}

void LuaManager::CallLuaEntityFunc(std::string_view pModule, std::string_view pFunc, const std::vector<std::string>& pArg,
                                   const std::vector<Ref<SceneObject>>&, Ref<Component> pScp) {
    CallModule(pModule, pFunc, Detail::TypedArguments<std::vector<std::string>, Ref<Component>>(pArg, pScp));
}

void LuaManager::BPCallFunction(std::string_view module, std::string_view funName, Ref<Object>, Ref<Object> data) {
    ScriptFunction function = GetFunction(module, funName);
    if (!function) return;
    const Ref<LuaManager> alive(this);
    function.Call(Detail::TypedArguments<Ref<Object>>(data));
    function.Reset();
    if (alive) FinishClose();
    else Binding::SettleAbandoned();
}

void LuaManager::LuaGC() {
    // A full collection in one go: the caller waits until it is done.
    if (IsLuaRun()) lua_gc(m_lua->Raw(), LUA_GCCOLLECT, 0);
}

// May be called again, as OnDestroy does after an explicit Close: once the looper and the state
// are gone, their steps are skipped. Called from inside a script, it leaves the state allocated
// until the outer call returns and runs FinishClose.
void LuaManager::Close() {
    StopAllTasks();
    if (loop) {
        Engine::Instance().DestroyImmediate(Ref<Object>(loop));
        loop.Reset();
    }
    if (m_lua) m_lua->Dispose();
    FinishClose();
}

void LuaManager::FinishClose() {
    // Does nothing if there is no state, if the state has not been disposed of, or if a call is
    // still inside it. When a script at depth 1 calls Close, this returns here; the outer call
    // gets past it once the depth is back to 0.
    if (!m_lua || !m_lua->Disposed() || m_lua->Context().depth > 0) return;
    // The state goes first, then the loader that its require asks.
    m_lua.reset();
    loader.reset();
}

// Already false between Dispose and the release of the state, so new calls are refused while older
// ones are still returning.
bool LuaManager::IsLuaRun() const { return m_lua && !m_lua->Disposed(); }

void LuaManager::OnDestroy() { Close(); }

}  // namespace Qorvn
