#pragma once
// A callback the framework calls: either native code (a lambda) or a script's function handed
// over by a script. Holders call it the same way whichever it is:
//
//   Callback<void(Ref<SceneObject>, float)> onDone;
//   onDone = [](Ref<SceneObject> go, float t) { ... };     // native
//   onDone = Callback<...>(scriptFunction);                 // from a script (the binding does this)
//   if (onDone) onDone(go, 0.5f);
//
// A script function made in a state that has since been closed is refused when called (logged by
// the script layer) and the call returns an empty result. Two callbacks holding one script
// function compare equal; native callbacks equal only themselves... and are never equal to
// another, so remove native listeners by the id their event gave.

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/ScriptConvert.h"
#include "engine/core/ScriptFunction.h"

namespace Vela::Engine {

namespace Detail {

// The arguments of a typed call into a script, pushed with the registry's conversions.
template <class... P>
class TypedArguments final : public CallArguments {
public:
    explicit TypedArguments(const P&... values) : m_values(values...) {}
    int Count() const override { return static_cast<int>(sizeof...(P)); }
    void Push(ValueSink& sink) const override {
        std::apply([&sink](const auto&... v) { (PushOne(sink, v), ...); }, m_values);
    }

private:
    template <class X>
    static void PushOne(ValueSink& sink, const X& value) {
        static const ValueType type = ValueTypeOf<std::decay_t<X>>();
        PushValue(sink, value, type);
    }
    std::tuple<const P&...> m_values;
};

// The first result of a typed call, converted to R; R's empty value when it does not convert.
template <class R>
struct TypedResult final : CallResults {
    std::conditional_t<std::is_void_v<R>, int, std::decay_t<R>> value{};
    void Read(const ValueSource& results) override {
        if constexpr (!std::is_void_v<R>) {
            static const ValueType type = ValueTypeOf<std::decay_t<R>>();
            std::string ignored;
            if (!results.IsNil(0) && !ReadValue(results, 0, type, value, ignored)) value = {};
        }
    }
};

}  // namespace Detail

template <class Signature>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    explicit Callback(ScriptFunction script) : m_script(std::move(script)) {}
    template <class F>
        requires(std::is_invocable_r_v<R, F&, A...> && !std::is_same_v<std::decay_t<F>, Callback> &&
                 !std::is_same_v<std::decay_t<F>, ScriptFunction> && !std::is_same_v<std::decay_t<F>, std::nullptr_t>)
    Callback(F&& native) : m_native(std::forward<F>(native)) {}

    explicit operator bool() const { return static_cast<bool>(m_native) || static_cast<bool>(m_script); }
    bool IsScript() const { return static_cast<bool>(m_script); }
    const ScriptFunction& Script() const { return m_script; }
    void Reset() {
        m_native = nullptr;
        m_script.Reset();
    }

    R operator()(A... args) const {
        if (m_native) return m_native(args...);
        if constexpr (std::is_void_v<R>) {
            if (m_script) m_script.Call(Detail::TypedArguments<A...>(args...));
        } else {
            Detail::TypedResult<R> result;
            if (m_script) m_script.Call(Detail::TypedArguments<A...>(args...), &result);
            return std::move(result.value);
        }
    }

    friend bool operator==(const Callback& a, const Callback& b) {
        if (a.m_script || b.m_script) return a.m_script == b.m_script;
        return !a.m_native && !b.m_native;
    }

private:
    std::function<R(A...)> m_native;
    ScriptFunction m_script;
};

}  // namespace Vela::Engine
