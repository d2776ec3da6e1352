#pragma once
// How both UI listeners hand an event to its handlers. Included by the listeners' sources only:
// it brings in the Lua binding.

#include <string_view>
#include <type_traits>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "lua/binding/LuaFunction.h"
#include "lua/events/LuaFunDic.h"

namespace UIEventModule {

// The dispatch rule both listeners share: when `primary` is set, it is called, then every extra
// handler under `key`, with the same arguments (pushed into the script once for all of them). A
// handler may destroy the listener (or its object): then the rest are skipped. False when the
// listener is gone afterwards.
template <class... A>
bool Deliver(Vela::Engine::Component& listener, const Vela::Engine::Callback<void(A...)>& primary,
             const LuaFunDic& extras, std::string_view key, const std::type_identity_t<A>&... args) {
    if (!primary) return true;
    const Vela::Engine::Ref<Vela::Engine::Component> alive(&listener);
    // Copies first: a handler may replace the primary handler or change the extras.
    const Vela::Engine::Callback<void(A...)> first = primary;
    LuaFunDic::FunctionList functions = extras.Of(key);
    if (first.IsScript()) {
        functions.insert(functions.begin(), first.Script());
    } else {
        first(args...);
        if (!alive) return false;
    }
    const Vela::Engine::Detail::TypedArguments<A...> arguments(args...);
    Qorvn::Binding::CallEach(functions, arguments, [&alive] { return static_cast<bool>(alive); });
    return static_cast<bool>(alive);
}

// The extras alone, for the one event whose extras run without a primary handler.
template <class... A>
bool DeliverExtras(Vela::Engine::Component& listener, const LuaFunDic& extras, std::string_view key,
                   const A&... args) {
    const Vela::Engine::Ref<Vela::Engine::Component> alive(&listener);
    const LuaFunDic::FunctionList functions = extras.Of(key);
    const Vela::Engine::Detail::TypedArguments<A...> arguments(args...);
    Qorvn::Binding::CallEach(functions, arguments, [&alive] { return static_cast<bool>(alive); });
    return static_cast<bool>(alive);
}

}  // namespace UIEventModule
