/*
 * Turns Lua functions into ScriptFunction values that the framework can hold and call.
 * MakeScriptFunction keeps the function as a registry reference in a LuaFunctionTarget, which
 * holds its context weakly. Call pushes that function with its arguments and goes through
 * ProtectedCall, while CallEach pushes the arguments once for a whole run of functions. The map
 * behind Shared leads from a plain LuaContext to its weak pointer, so SetSharedContext has to run
 * before functions are made; without an entry their calls are refused.
 */
#include "lua/binding/LuaFunction.h"

#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/MainThreadQueue.h"
#include "lua/binding/LuaCall.h"
#include "lua/binding/LuaValues.h"

namespace Qorvn::Binding {

using namespace Vela::Engine;

namespace {

std::unordered_map<const LuaContext*, std::weak_ptr<LuaContext>>& Shared() {
    static std::unordered_map<const LuaContext*, std::weak_ptr<LuaContext>> shared;
    return shared;
}

class LuaFunctionTarget final : public ScriptFunctionTarget {
public:
    LuaFunctionTarget(std::weak_ptr<LuaContext> context, int ref, const void* identity)
        : m_context(std::move(context)), m_ref(ref), m_identity(identity) {}

    ~LuaFunctionTarget() override {
        if (!IsMainThread()) return;  // the state is not ours to touch here; it frees the reference itself
        // After lua_close there is nothing to release: the registry went with the state, and L is
        // null or the context is gone.
        if (auto context = m_context.lock(); context && context->L) luaL_unref(context->L, LUA_REGISTRYINDEX, m_ref);
    }

    bool Alive() const override {
        auto context = m_context.lock();
        return context && context->Running();
    }

    bool Call(const CallArguments& arguments, CallResults* results) override {
        if (!IsMainThread()) {
            Log::Error("a script function was called off the main thread; the call was refused");
            return false;
        }
        auto context = m_context.lock();
        if (!context || !context->Running()) {
            Log::Error("a script function was called after its Lua state was closed; the call was refused");
            return false;
        }
        lua_State* L = context->L;
        // The results start where the function stood. With top 3 and two arguments, the function
        // is at 4 and the arguments at 5 and 6; after the call the first result is at 4, which is
        // top + 1. On failure ProtectedCall has already brought the stack back to top.
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
        LuaSink sink(*context);
        arguments.Push(sink);
        const int count = ProtectedCall(*context, arguments.Count(), LUA_MULTRET);
        if (count >= 0) {
            if (results) results->Read(LuaSource(*context, top + 1, count));
            lua_settop(L, top);
        }
        // This may close the state, so it comes after the last use of L. The local shared pointer
        // keeps the context itself readable.
        if (context->closing && context->depth == 0) SettleAbandoned();  // its owner went during the call
        return count >= 0;
    }

    // Each MakeScriptFunction call takes a new reference, so the function's address is compared
    // instead. The owner_before pair tests for the same context and still works once that context
    // has expired.
    bool SameFunction(const ScriptFunctionTarget& other) const override {
        auto* lua = dynamic_cast<const LuaFunctionTarget*>(&other);
        return lua && lua->m_identity == m_identity && !lua->m_context.owner_before(m_context) &&
               !m_context.owner_before(lua->m_context);
    }

    bool Of(const LuaContext& context) const {
        auto mine = m_context.lock();
        return mine.get() == &context;
    }
    std::shared_ptr<LuaContext> Context() const { return m_context.lock(); }
    int Ref() const { return m_ref; }

private:
    std::weak_ptr<LuaContext> m_context;
    int m_ref;
    const void* m_identity;
};

}  // namespace

std::shared_ptr<LuaContext> SharedContext(LuaContext& context) {
    auto found = Shared().find(&context);
    return found == Shared().end() ? nullptr : found->second.lock();
}

void SetSharedContext(LuaContext& context, std::weak_ptr<LuaContext> shared) {
    // An expired pointer, such as the empty one passed when a state ends, removes the entry.
    if (shared.expired())
        Shared().erase(&context);
    else
        Shared()[&context] = std::move(shared);
}

ScriptFunction MakeScriptFunction(LuaContext& context, int index) {
    lua_State* L = context.L;
    const void* identity = lua_topointer(L, index);
    // luaL_ref pops what it stores, so a copy is pushed and the caller's stack stays as it was.
    lua_pushvalue(L, index);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return ScriptFunction(std::make_shared<LuaFunctionTarget>(SharedContext(context), ref, identity));
}

void CallEach(std::span<const ScriptFunction> functions, const CallArguments& arguments,
              const std::function<bool()>& keepGoing) {
    if (functions.empty()) return;
    auto* first = dynamic_cast<const LuaFunctionTarget*>(functions.front().Target());
    std::shared_ptr<LuaContext> context = first && IsMainThread() ? first->Context() : nullptr;
    // Without a running context from the first function there is no stack to share the arguments
    // on, so each function pushes its own.
    if (!context || !context->Running()) {
        for (const ScriptFunction& function : functions) {
            if (!keepGoing()) return;
            function.Call(arguments);
        }
        return;
    }
    lua_State* L = context->L;
    const int base = lua_gettop(L);
    LuaSink sink(*context);
    arguments.Push(sink);
    // With base 2 and three arguments, these lie at 3 to 5, the handler at 6, and each function
    // goes to 7 with fresh copies at 8 to 10.
    const int count = lua_gettop(L) - base;
    // Above the arguments, so a failed call, which drops the stack to the handler, keeps them.
    const int handler = PushTraceback(*context);
    for (const ScriptFunction& function : functions) {
        if (!keepGoing()) break;
        auto* target = dynamic_cast<const LuaFunctionTarget*>(function.Target());
        // Checked for each function, because an earlier one may have closed the state, and a
        // registry reference means nothing in another state.
        if (!target || !context->Running() || !target->Of(*context)) {
            function.Call(arguments);
            continue;
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, target->Ref());
        for (int i = 1; i <= count; ++i) lua_pushvalue(L, base + i);
        if (ProtectedCallWith(*context, handler, count, 0) >= 0) lua_settop(L, handler);
    }
    lua_settop(L, base);
    if (context->closing && context->depth == 0) SettleAbandoned();  // its owner went during a call
}

void PushScriptFunction(LuaContext& context, const ScriptFunction& function) {
    auto* target = dynamic_cast<const LuaFunctionTarget*>(function.Target());
    if (!target || !target->Of(context)) {
        lua_pushnil(context.L);
        return;
    }
    lua_rawgeti(context.L, LUA_REGISTRYINDEX, target->Ref());
}

}  // namespace Qorvn::Binding
