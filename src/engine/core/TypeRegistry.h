#pragma once
// The one registry of every type that templates, scenes and scripts can name.
//
// Each module registers its types in its own `Register<Module>Types(TypeRegistry&)`, called once by
// the assembly of the program (and of each test program) before the first frame; then the
// registry is frozen and read-only, so worker threads may read it without locks. A type declares
// its stable name (`static constexpr std::string_view kTypeName`, checked at compile time), its
// base, its fields, its callable surface and the per-frame calls it takes part in:
//
//   registry.Add<Delay, Engine::Component>()
//       .Field("delayTime", &Delay::delayTime)
//       .Method("StopEffect", &Delay::StopEffect);
//   registry.Add<Spinner, Engine::Component>().Updates();   // joins the per-frame update list
//
// Scripts reach every registered member through a typed fast path: each callable has a plain
// invoker that reads its arguments from a `ValueSource` and pushes its result to a `ValueSink`
// (ScriptValues.h), checking kinds and ranges (300 does not go into a uint8_t) and turning an
// exception thrown by the member into a failure. Further forms of one name are registered with
// `Overload`, trailing default arguments with `Defaults`; static classes (`AddStatic`) hold static
// functions and fields only; value structs (`AddValue`) are copied in and out.
//
// A duplicate name (a type's, or a member's without `Overload`), an unregistered base and
// registering after the freeze are programming errors and throw `std::logic_error`.

#include <concepts>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "engine/core/ScriptConvert.h"
#include "engine/core/ScriptValues.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/ValueTraits.h"

namespace Vela::Engine {

class TypeRegistry;

template <class T>
concept NamedType = requires {
    { T::kTypeName } -> std::convertible_to<std::string_view>;
};

namespace Detail {

template <class A>
constexpr bool kIsOutParameter = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

template <class A>
ValueType ArgumentType() {
    static_assert(!kIsOutParameter<A>,
                  "a registered member cannot take a non-const reference: what it writes there would be lost");
    if constexpr (std::is_same_v<Held<A>, std::string_view>) return ValueTypeOf<std::string>();
    else return ValueTypeOf<Held<A>>();
}

template <class R, class... A>
CallableInfo Describe(std::string name, CallableInfo::Form form) {
    CallableInfo info;
    info.name = std::move(name);
    info.form = form;
    (info.arguments.push_back(ArgumentType<A>()), ...);
    info.required = sizeof...(A);
    if constexpr (!std::is_void_v<R>) {
        info.returnsValue = true;
        if constexpr (std::is_same_v<std::decay_t<R>, std::string_view>) info.result = ValueTypeOf<std::string>();
        else info.result = ValueTypeOf<std::decay_t<R>>();
    }
    return info;
}

std::string ArityError(const CallableInfo& info, int given);
std::string NeedsInstance(const CallableInfo& info);
std::string Threw(const CallableInfo& info, const char* what);
// Sets `error` to NeedsInstance's message; null, for the caller to return.
[[gnu::cold]] Object* NoInstance(const CallableInfo& info, std::string& error);

template <class X>
bool ReadArgumentSlow(const CallableInfo& info, const ValueSource& source, int given, int at, X& out, std::string& error);

// An argument left out takes its default; a given one is read from the source (the plain kinds
// inline, the rest and every failure out of line).
template <class X>
inline bool ReadArgument(const CallableInfo& info, const ValueSource& source, int given, int at, X& out, std::string& error) {
    if (at < given && ReadPlain(source, at, out)) return true;
    return ReadArgumentSlow(info, source, given, at, out, error);
}

template <class X>
bool ReadArgumentSlow(const CallableInfo& info, const ValueSource& source, int given, int at, X& out, std::string& error) {
    if (at < given) return ReadValue(source, at, info.arguments[at], out, error);
    const FieldValue& fallback = info.defaults[at - info.required];
    if constexpr (std::is_same_v<X, std::string_view>) {
        if (auto* text = fallback.As<std::string>()) {
            out = *text;
            return true;
        }
    } else if (auto value = FromFieldValue<X>(fallback)) {
        out = std::move(*value);
        return true;
    }
    error = "the default of argument " + std::to_string(at + 1) + " of " + info.name + " does not fit";
    return false;
}

// Reads every argument, calls `call` with them and pushes what it returns. An exception thrown by
// the member (a destroyed object's handle used in it, say) is a failure of the call.
template <class R, class... A, class Call, size_t... I>
bool InvokeWith(const CallableInfo& info, const ValueSource& source, ValueSink& sink, std::string& error,
                const Call& call, std::index_sequence<I...>) {
    const int given = source.Count();
    if (given > static_cast<int>(sizeof...(A)) || given < static_cast<int>(info.required)) {
        error = ArityError(info, given);
        return false;
    }
    [[maybe_unused]] std::tuple<Held<A>...> held{};
    if (!(ReadArgument(info, source, given, static_cast<int>(I), std::get<I>(held), error) && ...)) {
        error = info.name + ": " + error;
        return false;
    }
    try {
        if constexpr (std::is_void_v<R>) {
            call(std::get<I>(held)...);
        } else {
            decltype(auto) result = call(std::get<I>(held)...);
            PushValue(sink, static_cast<const std::decay_t<R>&>(result), info.result);
        }
    } catch (const std::exception& e) {
        error = Threw(info, e.what());
        return false;
    } catch (...) {
        error = Threw(info, "an unknown exception");
        return false;
    }
    return true;
}

template <class T>
inline T* Instance(const CallableInfo& info, Object* self, std::string& error) {
    const TypeInfo* type = self ? self->TypePtr() : nullptr;
    if (!type || !type->IsA(*info.owner)) return static_cast<T*>(NoInstance(info, error));
    return static_cast<T*>(self);
}

template <class... A>
struct TypeList {};

// The call operator's signature of a lambda or other function object.
template <class F>
struct CallSignature : CallSignature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct CallSignature<R (C::*)(A...) const> {
    using Result = R;
    using Arguments = TypeList<A...>;
};
template <class C, class R, class... A>
struct CallSignature<R (C::*)(A...)> {
    using Result = R;
    using Arguments = TypeList<A...>;
};

}  // namespace Detail

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeInfo& info) : m_info(info) {}

    // A member the templates, the clone and the scripts read and write.
    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        FieldInfo field{std::move(name), ValueTypeOf<M>(), {}, {}, nullptr, nullptr, nullptr};
        field.get = [member](const Object& o) { return ToFieldValue(static_cast<const T&>(o).*member); };
        const std::string fieldName = field.name;
        field.set = [member, fieldName](Object& o, const FieldValue& v) -> Result<void> {
            auto value = FromFieldValue<M>(v);
            if (!value) return Failure{"field " + fieldName + " takes " + Detail::ExpectedText(ValueTypeOf<M>())};
            static_cast<T&>(o).*member = std::move(*value);
            return {};
        };
        field.member = std::make_shared<M T::*>(member);
        field.push = [](const FieldInfo& info, const Object& o, ValueSink& sink) {
            auto pointer = *static_cast<M T::* const*>(info.member.get());
            Detail::PushValue(sink, static_cast<const T&>(o).*pointer, info.type);
        };
        field.pull = [](const FieldInfo& info, Object& o, const ValueSource& source, int at, std::string& error) {
            auto pointer = *static_cast<M T::* const*>(info.member.get());
            M value{};
            if (!Detail::ReadValue(source, at, info.type, value, error)) return false;
            static_cast<T&>(o).*pointer = std::move(value);
            return true;
        };
        RequireNewMember(field.name);
        m_info.fields.push_back(std::move(field));
        return *this;
    }
    // A field read through `getter` and written through `setter`, for a value whose change the
    // type must notice (a cache to mark): templates, clones and scripts all write it through the
    // setter.
    template <class M>
    TypeBuilder& Field(std::string name, M (T::*getter)() const, void (T::*setter)(M)) {
        struct Accessors {
            M (T::*get)() const;
            void (T::*set)(M);
        };
        FieldInfo field{std::move(name), ValueTypeOf<M>(), {}, {}, nullptr, nullptr, nullptr};
        field.get = [getter](const Object& o) { return ToFieldValue((static_cast<const T&>(o).*getter)()); };
        const std::string fieldName = field.name;
        field.set = [setter, fieldName](Object& o, const FieldValue& v) -> Result<void> {
            auto value = FromFieldValue<M>(v);
            if (!value) return Failure{"field " + fieldName + " takes " + Detail::ExpectedText(ValueTypeOf<M>())};
            (static_cast<T&>(o).*setter)(std::move(*value));
            return {};
        };
        field.member = std::make_shared<Accessors>(Accessors{getter, setter});
        field.push = [](const FieldInfo& info, const Object& o, ValueSink& sink) {
            const auto& accessors = *static_cast<const Accessors*>(info.member.get());
            Detail::PushValue(sink, (static_cast<const T&>(o).*accessors.get)(), info.type);
        };
        field.pull = [](const FieldInfo& info, Object& o, const ValueSource& source, int at, std::string& error) {
            const auto& accessors = *static_cast<const Accessors*>(info.member.get());
            M value{};
            if (!Detail::ReadValue(source, at, info.type, value, error)) return false;
            (static_cast<T&>(o).*accessors.set)(std::move(value));
            return true;
        };
        RequireNewMember(field.name);
        m_info.fields.push_back(std::move(field));
        return *this;
    }

    template <class R, class... A>
    TypeBuilder& Method(std::string name, R (T::*method)(A...)) {
        return AddMember<R, A...>(std::move(name), CallableInfo::Form::Method, method, false);
    }
    template <class R, class... A>
    TypeBuilder& Method(std::string name, R (T::*method)(A...) const) {
        return AddMember<R, A...>(std::move(name), CallableInfo::Form::Method, method, false);
    }
    // A method written as a function of the instance: `[](Image& self, int n) { ... }`.
    template <class F>
        requires(!std::is_member_function_pointer_v<F>)
    TypeBuilder& Method(std::string name, F function) {
        return AddAdapted(std::move(name), CallableInfo::Form::Method, std::move(function),
                          typename Detail::CallSignature<F>::Arguments{}, false);
    }
    // Another form of a member already registered under `name`; a call picks the first form
    // whose argument count, then kinds, fit.
    template <class M>
    TypeBuilder& Overload(std::string name, M method) {
        if constexpr (std::is_member_function_pointer_v<M>) {
            return OverloadMember(std::move(name), method);
        } else {
            return AddAdapted(std::move(name), CallableInfo::Form::Method, std::move(method),
                              typename Detail::CallSignature<M>::Arguments{}, true);
        }
    }
    // Values for the last arguments of the member registered last, which callers may then leave out.
    TypeBuilder& Defaults(std::vector<FieldValue> values) {
        if (m_info.callables.empty()) throw std::logic_error("Defaults needs a member registered before it");
        CallableInfo& last = m_info.callables.back();
        if (values.size() > last.arguments.size())
            throw std::logic_error(m_info.name + "." + last.name + " has fewer arguments than defaults");
        last.required = last.arguments.size() - values.size();
        last.defaults = std::move(values);
        return *this;
    }

    // A property read through `getter` and, when given, written through `setter`.
    template <class R, class V>
    TypeBuilder& Property(std::string name, R (T::*getter)() const, void (T::*setter)(V)) {
        Property(name, getter);
        return AddMember<void, V>(std::move(name), CallableInfo::Form::Setter, setter, false);
    }
    template <class R>
    TypeBuilder& Property(std::string name, R (T::*getter)() const) {
        return AddMember<R>(std::move(name), CallableInfo::Form::Getter, getter, false);
    }
    // A property scripts may set but not read (a duration handed in, say).
    template <class V>
    TypeBuilder& WriteOnlyProperty(std::string name, void (T::*setter)(V)) {
        return AddMember<void, V>(std::move(name), CallableInfo::Form::Setter, setter, false);
    }

    // A function of the type that needs no instance.
    template <class R, class... A>
    TypeBuilder& Static(std::string name, R (*function)(A...)) {
        return AddStaticFunction<R, A...>(std::move(name), CallableInfo::Form::Static, function, false);
    }
    template <class F>
        requires(!std::is_pointer_v<F>)
    TypeBuilder& Static(std::string name, F function) {
        return AddStaticAdapted(std::move(name), CallableInfo::Form::Static, std::move(function),
                                typename Detail::CallSignature<F>::Arguments{});
    }
    template <class R, class... A>
    TypeBuilder& StaticOverload(std::string name, R (*function)(A...)) {
        return AddStaticFunction<R, A...>(std::move(name), CallableInfo::Form::Static, function, true);
    }
    // A process-wide variable of the type, read and written by scripts (read only when const).
    template <class V>
    TypeBuilder& StaticField(std::string name, V* variable) {
        AddStaticAdapted(name, CallableInfo::Form::StaticGetter, [variable]() -> std::decay_t<V> { return *variable; },
                         Detail::TypeList<>{});
        if constexpr (!std::is_const_v<V>)
            AddStaticAdapted(std::move(name), CallableInfo::Form::StaticSetter,
                             [variable](std::decay_t<V> value) { *variable = std::move(value); },
                             Detail::TypeList<std::decay_t<V>>{});
        return *this;
    }
    // A static value computed by `getter` (a constant, a value behind an accessor).
    template <class F>
    TypeBuilder& StaticProperty(std::string name, F getter) {
        return AddStaticAdapted(std::move(name), CallableInfo::Form::StaticGetter, std::move(getter), Detail::TypeList<>{});
    }

    template <class F, class G>
    TypeBuilder& StaticProperty(std::string name, F getter, G setter) {
        StaticProperty(name, std::move(getter));
        return AddStaticAdapted(std::move(name), CallableInfo::Form::StaticSetter, std::move(setter),
                                typename Detail::CallSignature<G>::Arguments{});
    }

    // An event member (`onClick`) whose listeners scripts add and remove.
    template <class E>
    TypeBuilder& Event(std::string name, E T::*member) {
        using Listener = typename E::Listener;
        EventInfo event;
        event.name = std::move(name);
        event.add = [member](Object& o, const ScriptFunction& f) { (static_cast<T&>(o).*member).AddListener(Listener(f)); };
        event.remove = [member](Object& o, const ScriptFunction& f) {
            return (static_cast<T&>(o).*member).RemoveListener(Listener(f));
        };
        event.removeAll = [member](Object& o) { (static_cast<T&>(o).*member).RemoveAllListeners(); };
        event.count = [member](const Object& o) { return (static_cast<const T&>(o).*member).ListenerCount(); };
        RequireNewMember(event.name);
        m_info.events.push_back(std::move(event));
        return *this;
    }

    // The per-frame lists instances join once started (inherited by derived types).
    TypeBuilder& Updates() { return Frame(kUpdate); }
    TypeBuilder& LateUpdates() { return Frame(kLateUpdate); }
    TypeBuilder& FixedUpdates() { return Frame(kFixedUpdate); }

    // Instances are made only by code, never from a template or a script's request.
    TypeBuilder& NotCreatable() {
        m_info.create = nullptr;
        return *this;
    }

    const TypeInfo& Info() const { return m_info; }

private:
    TypeBuilder& Frame(std::uint8_t calls) {
        m_info.frameCalls |= calls;
        return *this;
    }

    static bool Pairs(CallableInfo::Form a, CallableInfo::Form b) {
        using Form = CallableInfo::Form;
        return (a == Form::Getter && b == Form::Setter) || (a == Form::Setter && b == Form::Getter) ||
               (a == Form::StaticGetter && b == Form::StaticSetter) || (a == Form::StaticSetter && b == Form::StaticGetter);
    }

    // A name is registered once per type: a property's getter and setter share it, and overloads
    // share it when each form after the first is added with `Overload`.
    void RequireNewMember(const std::string& name, CallableInfo::Form form = CallableInfo::Form::Method,
                          bool overload = false) {
        for (auto& field : m_info.fields)
            if (field.name == name) throw std::logic_error(m_info.name + "." + name + " is registered twice");
        for (auto& event : m_info.events)
            if (event.name == name) throw std::logic_error(m_info.name + "." + name + " is registered twice");
        bool found = false;
        for (auto& callable : m_info.callables) {
            if (callable.name != name) continue;
            if (Pairs(callable.form, form)) continue;
            if (!overload)
                throw std::logic_error(m_info.name + "." + name +
                                       " is registered twice (register further forms with Overload)");
            callable.overloaded = true;
            found = true;
        }
        if (overload && !found)
            throw std::logic_error(m_info.name + "." + name + ": Overload needs a first form registered before it");
    }

    TypeBuilder& Push(CallableInfo info, bool overload) {
        RequireNewMember(info.name, info.form, overload);
        info.owner = &m_info;
        info.overloaded = overload;
        m_info.callables.push_back(std::move(info));
        return *this;
    }

    template <class R, class... A, class M>
    TypeBuilder& AddMember(std::string name, CallableInfo::Form form, M method, bool overload) {
        CallableInfo info = Detail::Describe<R, A...>(std::move(name), form);
        info.target = std::make_shared<M>(method);
        info.invoke = [](const CallableInfo& callable, Object* self, const ValueSource& source, ValueSink& sink,
                         std::string& error) {
            T* typed = Detail::Instance<T>(callable, self, error);
            if (!typed) return false;
            const M pointer = *static_cast<const M*>(callable.target.get());
            return Detail::InvokeWith<R, A...>(
                callable, source, sink, error,
                [typed, pointer](Detail::Held<A>&... a) -> R { return (typed->*pointer)(a...); },
                std::index_sequence_for<A...>{});
        };
        return Push(std::move(info), overload);
    }

    template <class R, class... A>
    TypeBuilder& OverloadMember(std::string name, R (T::*method)(A...)) {
        return AddMember<R, A...>(std::move(name), CallableInfo::Form::Method, method, true);
    }
    template <class R, class... A>
    TypeBuilder& OverloadMember(std::string name, R (T::*method)(A...) const) {
        return AddMember<R, A...>(std::move(name), CallableInfo::Form::Method, method, true);
    }

    // A function object taking the instance first.
    template <class F, class Self, class... A>
    TypeBuilder& AddAdapted(std::string name, CallableInfo::Form form, F function, Detail::TypeList<Self, A...>, bool overload) {
        static_assert(std::is_same_v<std::decay_t<Self>, T>, "a method function takes the instance (T&) first");
        using R = typename Detail::CallSignature<F>::Result;
        CallableInfo info = Detail::Describe<R, A...>(std::move(name), form);
        info.target = std::make_shared<F>(std::move(function));
        info.invoke = [](const CallableInfo& callable, Object* self, const ValueSource& source, ValueSink& sink,
                         std::string& error) {
            T* typed = Detail::Instance<T>(callable, self, error);
            if (!typed) return false;
            const F& call = *static_cast<const F*>(callable.target.get());
            return Detail::InvokeWith<R, A...>(
                callable, source, sink, error, [typed, &call](Detail::Held<A>&... a) -> R { return call(*typed, a...); },
                std::index_sequence_for<A...>{});
        };
        return Push(std::move(info), overload);
    }

    template <class R, class... A, class F>
    TypeBuilder& AddStaticFunction(std::string name, CallableInfo::Form form, F function, bool overload) {
        CallableInfo info = Detail::Describe<R, A...>(std::move(name), form);
        info.target = std::make_shared<F>(std::move(function));
        info.invoke = [](const CallableInfo& callable, Object*, const ValueSource& source, ValueSink& sink,
                         std::string& error) {
            const F& call = *static_cast<const F*>(callable.target.get());
            return Detail::InvokeWith<R, A...>(
                callable, source, sink, error, [&call](Detail::Held<A>&... a) -> R { return call(a...); },
                std::index_sequence_for<A...>{});
        };
        return Push(std::move(info), overload);
    }

    template <class F, class... A>
    TypeBuilder& AddStaticAdapted(std::string name, CallableInfo::Form form, F function, Detail::TypeList<A...>) {
        using R = typename Detail::CallSignature<F>::Result;
        return AddStaticFunction<R, A...>(std::move(name), form, std::move(function), false);
    }

    TypeInfo& m_info;
};

// The fields of a plain struct passed by value to and from scripts (`PointerEventData`).
template <class T>
class ValueBuilder {
public:
    ValueBuilder(TypeInfo& info) : m_info(info) {}
    template <class M>
    ValueBuilder& Field(std::string name, M T::*member) {
        m_info.valueFields.push_back(ValueFieldInfo{
            std::move(name), ValueTypeOf<M>(),
            [member](const void* v) { return ToFieldValue(static_cast<const T*>(v)->*member); },
            [member](void* v, const FieldValue& value) {
                auto converted = FromFieldValue<M>(value);
                if (!converted) return false;
                static_cast<T*>(v)->*member = std::move(*converted);
                return true;
            }});
        return *this;
    }

private:
    TypeInfo& m_info;
};

template <class E>
class EnumBuilder {
public:
    EnumBuilder(EnumInfo& info) : m_info(info) {}
    EnumBuilder& Value(std::string name, E value) {
        m_info.values.emplace_back(std::move(name), static_cast<std::int64_t>(value));
        return *this;
    }

private:
    EnumInfo& m_info;
};

class TypeRegistry {
public:
    // The registry of the process, which `TypeOf<T>()` and the template reader use.
    static TypeRegistry& Instance();

    TypeRegistry() = default;
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;
    ~TypeRegistry();

    // Registers T, derived from the registered type `Base`.
    template <NamedType T, class Base>
    TypeBuilder<T> Add() {
        static_assert(std::is_base_of_v<Base, T>, "the base of a registered type must be one of its bases");
        static_assert(std::is_base_of_v<Object, T>, "registered types are engine objects");
        if constexpr (NamedType<Base>)
            static_assert(std::string_view(T::kTypeName) != std::string_view(Base::kTypeName),
                          "a registered type declares its own kTypeName");
        const TypeInfo* base = Owns() ? TypeSlot<Base>::info : Find(Base::kTypeName);
        TypeInfo& info = AddType(std::string(T::kTypeName), base);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            const TypeInfo* made = &info;
            info.create = [made]() -> std::unique_ptr<Object> {
                auto object = std::make_unique<T>();
                ObjectTable::Instance().SetType(object->Id(), *made);
                return object;
            };
        }
        if (Owns()) TypeSlot<T>::info = &info;
        return TypeBuilder<T>(info);
    }

    // Registers the root type of every engine object.
    TypeBuilder<Object> AddRoot();

    // Registers a static class: a name for static functions and fields, with no instances.
    template <NamedType T>
    TypeBuilder<T> AddStatic() {
        TypeInfo& info = AddType(std::string(T::kTypeName), nullptr, TypeInfo::Kind::Static);
        if (Owns()) TypeSlot<T>::info = &info;
        return TypeBuilder<T>(info);
    }

    // Registers a value struct: copied field by field into and out of calls.
    template <NamedType T>
        requires ValueStruct<T>
    ValueBuilder<T> AddValue() {
        static_assert(std::is_default_constructible_v<T>, "a value struct is made empty, then filled");
        TypeInfo& info = AddType(std::string(T::kTypeName), nullptr, TypeInfo::Kind::Value);
        if (Owns()) TypeSlot<T>::info = &info;
        return ValueBuilder<T>(info);
    }

    template <class E>
    EnumBuilder<E> AddEnum(std::string name) {
        static_assert(std::is_enum_v<E>);
        EnumInfo& info = AddEnumInfo(std::move(name));
        if (Owns()) EnumSlot<E>::info = &info;
        return EnumBuilder<E>(info);
    }

    // After this, the registry is read-only; registering is a programming error.
    void Freeze();
    bool Frozen() const { return m_frozen; }

    const TypeInfo* Find(std::string_view name) const;
    const EnumInfo* FindEnum(std::string_view name) const;
    // Every registered enumeration, in registration order.
    const std::vector<std::unique_ptr<EnumInfo>>& Enums() const { return m_enums; }
    // Every registered type, in registration order.
    const std::vector<std::unique_ptr<TypeInfo>>& Types() const { return m_types; }

private:
    bool Owns() const { return this == &Instance(); }
    TypeInfo& AddType(std::string name, const TypeInfo* base, TypeInfo::Kind kind = TypeInfo::Kind::Object);
    EnumInfo& AddEnumInfo(std::string name);
    void RequireOpen(std::string_view what) const;

    std::vector<std::unique_ptr<TypeInfo>> m_types;
    std::map<std::string, const TypeInfo*, std::less<>> m_byName;
    std::vector<std::unique_ptr<EnumInfo>> m_enums;
    std::map<std::string, const EnumInfo*, std::less<>> m_enumsByName;
    bool m_frozen = false;
};

}  // namespace Vela::Engine
