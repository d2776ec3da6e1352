#pragma once
// Owner of the client's one Lua state. Registered at boot under "LuaManager"; the state is made
// once the resource check has finished (`InitStart`, called by the game services) and closed when
// the game returns to the update scene. Every framework call into the scripts goes through here:
// by a global or dotted function path ("Start", "LoginCtrl.FunServiceflag"), or by a module table
// and a function name. Calls are synchronous, on the main thread; a script error is logged with
// its traceback and the call returns empty.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/FieldValue.h"
#include "engine/core/ScriptFunction.h"
#include "registry/Base.h"

namespace Vela::Engine {
class SceneObject;
}

namespace Qorvn {

class LuaLoader;
class LuaLooper;
class LuaState;

class LuaManager : public Vela::Base {
public:
    static constexpr std::string_view kTypeName = "LuaManager";

    LuaManager();
    ~LuaManager() override;

    // Makes and starts the state: libraries, bindings, the script bundle "lua", "Client.lua" and
    // its global Start, then the per-frame looper.
    void InitStart();
    // Runs a script file; its results.
    Vela::Engine::FieldList DoFile(std::string_view filename);
    void MY_DoFile(std::string_view filename);

    // With any number of arguments; the results, or nothing when there is no state or no such
    // function (nothing logged).
    std::optional<Vela::Engine::FieldList> CallFunction(std::string_view funcName, const Vela::Engine::FieldList& args);
    // Without arguments: logs "m_lua == null" with no state, "获取不到lua 接口" when missing.
    void CallFunction(std::string_view funcName);
    // With one or two typed arguments (objects, floats, unsigned 32- and 64-bit integers, strings,
    // byte buffers): silent with no state, "获取不到lua 接口" when missing.
    template <class A>
    void CallFunction(std::string_view funcName, const A& arg1) {
        CallTyped(funcName, Vela::Engine::Detail::TypedArguments<A>(arg1), nullptr);
    }
    template <class A, class B>
    void CallFunction(std::string_view funcName, const A& arg1, const B& arg2) {
        CallTyped(funcName, Vela::Engine::Detail::TypedArguments<A, B>(arg1, arg2), nullptr);
    }
    // The first result converted to R (R's empty value when there is none or it does not convert).
    template <class R>
    R InvokeFunction(std::string_view funcName) {
        Vela::Engine::Detail::TypedResult<R> result;
        CallTyped(funcName, Vela::Engine::Detail::TypedArguments<>(), &result);
        return std::move(result.value);
    }
    template <class R, class A>
    R InvokeFunction(std::string_view funcName, const A& arg1) {
        Vela::Engine::Detail::TypedResult<R> result;
        CallTyped(funcName, Vela::Engine::Detail::TypedArguments<A>(arg1), &result);
        return std::move(result.value);
    }

    // The function at pModule + "." + pFunc; empty with no state or no such function.
    Vela::Engine::ScriptFunction GetFunction(std::string_view pModule, std::string_view pFunc);
    // pModule.pFunc(pUseWidget, pUseGO, pScp); logs pModule + "." + pFunc + " 不存在" when missing.
    void CallLuaUIFunc(std::string_view pModule, std::string_view pFunc,
                       const std::vector<Vela::Engine::Ref<Vela::Engine::Component>>& pUseWidget,
                       const std::vector<Vela::Engine::Ref<Vela::Engine::SceneObject>>& pUseGO,
                       Vela::Engine::Ref<Vela::Engine::Component> pScp);
    // pModule.pFunc(nil, nil, nil): the window moments that hand over nothing.
    void CallLuaUIFunc(std::string_view pModule, std::string_view pFunc);
    // pModule.pFunc(pArg, pScp): the object list is not passed.
    void CallLuaEntityFunc(std::string_view pModule, std::string_view pFunc, const std::vector<std::string>& pArg,
                           const std::vector<Vela::Engine::Ref<Vela::Engine::SceneObject>>& pUseGO,
                           Vela::Engine::Ref<Vela::Engine::Component> pScp);
    // "{module}.{funName}"(data), then the reference is released; silent when missing; `arg` is
    // not used.
    void BPCallFunction(std::string_view module, std::string_view funName, Vela::Engine::Ref<Vela::Engine::Object> arg,
                        Vela::Engine::Ref<Vela::Engine::Object> data);

    void LuaGC();
    // Stops the script tasks, destroys the looper, ends the state (once a running call into it
    // has returned) and drops the loader.
    void Close();
    bool IsLuaRun() const;

    // The state's raw handle, for the binding's own callers (benchmarks, tests); null when none.
    LuaState* State() const { return m_lua.get(); }

    void OnDestroy() override;

private:
    enum class Missing { Silent, Log };
    bool CallTyped(std::string_view path, const Vela::Engine::CallArguments& arguments,
                   Vela::Engine::CallResults* results, Missing missing = Missing::Log);
    void CallModule(std::string_view pModule, std::string_view pFunc, const Vela::Engine::CallArguments& arguments);
    // Ends a close that had to wait for the calls into the state to return.
    void FinishClose();

    std::unique_ptr<LuaState> m_lua;
    std::unique_ptr<LuaLoader> loader;
    Vela::Engine::Ref<LuaLooper> loop;
};

}  // namespace Qorvn
