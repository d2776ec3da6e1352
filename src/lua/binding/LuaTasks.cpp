/*
 * Drives Lua coroutines from engine tasks: starting one moves its arguments onto the coroutine's
 * own stack, anchors it in the registry and hands a task to the context's host. That task
 * alternates between resuming the coroutine and awaiting what its yield named, until the script
 * ends or fails or the state stops running. The context's task map, keyed by the coroutine's
 * lua_State, lets a later stop find the task's handle.
 */
#include "lua/binding/LuaTasks.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "lua/binding/LuaCall.h"
#include "lua/binding/LuaFunction.h"

namespace Qorvn::Binding {

using namespace Vela::Engine;

namespace {

// A registry reference that a task frame holds; dropped with the frame while the state lives.
class HeldRef {
public:
    HeldRef(std::weak_ptr<LuaContext> context, int ref) : m_context(std::move(context)), m_ref(ref) {}
    HeldRef(const HeldRef&) = delete;
    HeldRef& operator=(const HeldRef&) = delete;
    ~HeldRef() {
        // Once the context or its L is gone there is no registry left to release from, so the
        // reference is simply forgotten.
        if (auto context = m_context.lock(); context && context->L && m_ref != LUA_NOREF)
            luaL_unref(context->L, LUA_REGISTRYINDEX, m_ref);
    }
    int Ref() const { return m_ref; }

private:
    std::weak_ptr<LuaContext> m_context;
    int m_ref;
};

enum class WaitKind { NextFrame, Frames, Seconds, RealSeconds, EndOfFrame, Until, Done };

struct Request {
    WaitKind kind = WaitKind::Done;
    double amount = 0;
    int conditionRef = LUA_NOREF;
};

// Resumes the coroutine once; what it asks to wait for next, or Done when it ended or failed.
Request Resume(LuaContext& context, lua_State* thread, int arguments) {
    ++context.depth;
    const int status = lua_resume(thread, arguments);
    --context.depth;
    if (status == 0) return {};
    if (status != LUA_YIELD) {
        // The message sits on the coroutine's stack, but the trace is built on the main one, so
        // the pop below is what keeps that stack level.
        luaL_traceback(context.L, thread, lua_tostring(thread, -1), 0);
        Log::Error("lua error in a coroutine: " + ErrorText(context.L, -1));
        lua_pop(context.L, 1);
        return {};
    }
    Request request;
    // A bare yield, or one with an unknown word, waits a single frame.
    request.kind = WaitKind::NextFrame;
    // Testing the type first keeps a number from being converted in place and gives the
    // string_view a non-null pointer.
    const char* kind = lua_type(thread, 1) == LUA_TSTRING ? lua_tostring(thread, 1) : "";
    const std::string_view name(kind);
    request.amount = lua_tonumber(thread, 2);
    if (name == "seconds") {
        request.kind = WaitKind::Seconds;
    } else if (name == "realseconds") {
        request.kind = WaitKind::RealSeconds;
    } else if (name == "frames") {
        request.kind = WaitKind::Frames;
    } else if (name == "endofframe") {
        request.kind = WaitKind::EndOfFrame;
    } else if (name == "until" && lua_isfunction(thread, 2)) {
        request.kind = WaitKind::Until;
        // luaL_ref pops what it stores, so a copy is given. The registry is shared by the state's
        // coroutines, which lets ConditionHolds fetch the function through the main stack.
        lua_pushvalue(thread, 2);
        request.conditionRef = luaL_ref(thread, LUA_REGISTRYINDEX);
    }
    // Drops the yielded values, so that the next resume, which passes no arguments, starts from an
    // empty stack. This also ends the use of `name`, whose text Lua owns.
    lua_settop(thread, 0);
    return request;
}

bool ConditionHolds(const std::weak_ptr<LuaContext>& weak, int ref) {
    auto context = weak.lock();
    // Reporting true ends the wait; the task loop then sees the same state and finishes.
    if (!context || !context->Running()) return true;
    lua_rawgeti(context->L, LUA_REGISTRYINDEX, ref);
    const int results = ProtectedCall(*context, 0, 1);
    if (results < 0) return true;  // logged; a failing condition ends the wait
    const bool holds = lua_toboolean(context->L, -1) != 0;
    lua_pop(context->L, 1);
    return holds;
}

Task RunScriptTask(std::weak_ptr<LuaContext> weak, int threadRef, lua_State* thread, int arguments) {
    HeldRef held(weak, threadRef);
    for (;;) {
        Request request;
        {
            // The strong pointer lives only in this block, so a suspended task does not keep the
            // context alive.
            auto context = weak.lock();
            if (!context || !context->Running()) co_return;
            request = Resume(*context, thread, arguments);
            // Only the first resume passes the start arguments.
            arguments = 0;
            if (request.kind == WaitKind::Done) {
                context->tasks.erase(thread);
                co_return;
            }
        }
        switch (request.kind) {
            case WaitKind::Seconds: co_await Seconds(request.amount); break;
            case WaitKind::RealSeconds: co_await RealSeconds(request.amount); break;
            case WaitKind::EndOfFrame: co_await EndOfFrame(); break;
            case WaitKind::Frames:
                // The fraction is cut and at least one frame is waited: 2.9 gives 2, while 0 or -3
                // gives 1.
                for (int i = 0; i < std::max(1, static_cast<int>(request.amount)); ++i) co_await NextFrame();
                break;
            case WaitKind::Until: {
                // Keeps the condition referenced across the wait and releases it when the wait
                // ends or the frame is destroyed.
                HeldRef condition(weak, request.conditionRef);
                co_await Until([weak, ref = condition.Ref()] { return ConditionHolds(weak, ref); });
                break;
            }
            default: co_await NextFrame(); break;
        }
    }
}

}  // namespace

int StartScriptTask(lua_State* L) {
    LuaContext* context = ContextOf(L);
    if (!lua_isthread(L, 1)) return luaL_error(L, "coroutine.start needs a coroutine");
    if (!context || !context->taskHost) return luaL_error(L, "coroutine.start: no component hosts script coroutines");
    lua_State* thread = lua_tothread(L, 1);
    // For (thread, a, b) the top is 3, so two values move across and only the thread stays in slot
    // 1. Its copy is then stored in the registry, which keeps the coroutine from being collected
    // while the task holds the reference.
    const int arguments = lua_gettop(L) - 1;
    lua_xmove(L, thread, arguments);
    lua_pushvalue(L, 1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    TaskHandle handle = context->taskHost->StartTask(RunScriptTask(SharedContext(*context), ref, thread, arguments));
    if (handle) context->tasks[thread] = {handle.index, handle.generation};
    return 0;
}

int StopScriptTask(lua_State* L) {
    LuaContext* context = ContextOf(L);
    if (!context || !lua_isthread(L, 1)) return 0;
    auto found = context->tasks.find(lua_tothread(L, 1));
    if (found == context->tasks.end()) return 0;
    // The handle is copied out before the erase invalidates the iterator.
    const TaskHandle handle{found->second.first, found->second.second};
    context->tasks.erase(found);
    if (context->taskHost) context->taskHost->StopTask(handle);
    return 0;
}

}  // namespace Qorvn::Binding
