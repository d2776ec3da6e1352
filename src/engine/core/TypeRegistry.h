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
// A duplicate name, an unregistered base and registering after the freeze are programming errors
// and throw `std::logic_error`.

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

#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/ValueTraits.h"

namespace Vela::Engine {

class TypeRegistry;

template <class T>
concept NamedType = requires {
    { T::kTypeName } -> std::convertible_to<std::string_view>;
};

namespace Detail {

// Arguments are held by value while a call runs; a string_view parameter reads a held string.
template <class A>
using HeldArgument = std::conditional_t<std::is_same_v<std::decay_t<A>, std::string_view>, std::string, std::decay_t<A>>;

template <class A>
ValueType ArgumentType() {
    return ValueTypeOf<HeldArgument<A>>();
}

template <class... A, size_t... I>
Result<std::tuple<HeldArgument<A>...>> ReadArguments([[maybe_unused]] std::span<const FieldValue> args,
                                                     std::index_sequence<I...>) {
    std::tuple<std::optional<HeldArgument<A>>...> read{FromFieldValue<HeldArgument<A>>(args[I])...};
    bool ok = (std::get<I>(read).has_value() && ...);
    if (!ok) {
        size_t bad = 0;
        ((std::get<I>(read).has_value() || bad != 0 ? void() : void(bad = I + 1)), ...);
        return Failure{"argument " + std::to_string(bad) + " is of the wrong kind"};
    }
    return std::tuple<HeldArgument<A>...>{std::move(*std::get<I>(read))...};
}

template <class R, class... A, class Call>
Result<FieldValue> CallWith(std::span<const FieldValue> args, Call&& call) {
    if (args.size() != sizeof...(A))
        return Failure{"takes " + std::to_string(sizeof...(A)) + " arguments, not " + std::to_string(args.size())};
    auto held = ReadArguments<A...>(args, std::index_sequence_for<A...>{});
    if (!held) return Failure{held.Error()};
    if constexpr (std::is_void_v<R>) {
        std::apply(call, std::move(*held));
        return FieldValue{};
    } else {
        return ToFieldValue(std::apply(call, std::move(*held)));
    }
}

template <class R, class... A>
CallableInfo Describe(std::string name, CallableInfo::Form form) {
    CallableInfo info;
    info.name = std::move(name);
    info.form = form;
    (info.arguments.push_back(ArgumentType<A>()), ...);
    if constexpr (!std::is_void_v<R>) {
        info.returnsValue = true;
        info.result = ValueTypeOf<std::decay_t<R>>();
    }
    return info;
}

}  // namespace Detail

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeInfo& info) : m_info(info) {}

    // A member the templates, the clone and the scripts read and write.
    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        m_info.fields.push_back(FieldInfo{
            std::move(name), ValueTypeOf<M>(),
            [member](const Object& o) { return ToFieldValue(static_cast<const T&>(o).*member); },
            [member](Object& o, const FieldValue& v) {
                if (auto value = FromFieldValue<M>(v)) static_cast<T&>(o).*member = std::move(*value);
            }});
        return *this;
    }

    template <class R, class... A>
    TypeBuilder& Method(std::string name, R (T::*method)(A...)) {
        return AddMethod<R, A...>(std::move(name), CallableInfo::Form::Method,
                                  [method](T& self, Detail::HeldArgument<A>... a) -> R { return (self.*method)(a...); });
    }
    template <class R, class... A>
    TypeBuilder& Method(std::string name, R (T::*method)(A...) const) {
        return AddMethod<R, A...>(std::move(name), CallableInfo::Form::Method,
                                  [method](T& self, Detail::HeldArgument<A>... a) -> R { return (self.*method)(a...); });
    }

    // A property read through `getter` and, when given, written through `setter`.
    template <class R, class V>
    TypeBuilder& Property(std::string name, R (T::*getter)() const, void (T::*setter)(V)) {
        Property(name, getter);
        return AddMethod<void, V>(std::move(name), CallableInfo::Form::Setter,
                                  [setter](T& self, Detail::HeldArgument<V> v) { (self.*setter)(v); });
    }
    template <class R>
    TypeBuilder& Property(std::string name, R (T::*getter)() const) {
        return AddMethod<R>(std::move(name), CallableInfo::Form::Getter, [getter](T& self) -> R { return (self.*getter)(); });
    }

    // A function of the type that needs no instance.
    template <class R, class... A>
    TypeBuilder& Static(std::string name, R (*function)(A...)) {
        CallableInfo info = Detail::Describe<R, A...>(std::move(name), CallableInfo::Form::Static);
        info.call = [function](Object*, std::span<const FieldValue> args) {
            return Detail::CallWith<R, A...>(
                args, [function](Detail::HeldArgument<A>... a) -> R { return function(a...); });
        };
        m_info.callables.push_back(std::move(info));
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

    template <class R, class... A, class Call>
    TypeBuilder& AddMethod(std::string name, CallableInfo::Form form, Call call) {
        CallableInfo info = Detail::Describe<R, A...>(std::move(name), form);
        const TypeInfo* type = &m_info;
        info.call = [call, type](Object* self, std::span<const FieldValue> args) -> Result<FieldValue> {
            if (!self || !self->TypePtr() || !self->TypePtr()->IsA(*type))
                return Failure{"needs an instance of " + type->name};
            T& typed = static_cast<T&>(*self);
            return Detail::CallWith<R, A...>(
                args, [&](Detail::HeldArgument<A>... a) -> R { return call(typed, std::move(a)...); });
        };
        m_info.callables.push_back(std::move(info));
        return *this;
    }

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
    // Every registered type, in registration order.
    const std::vector<std::unique_ptr<TypeInfo>>& Types() const { return m_types; }

private:
    bool Owns() const { return this == &Instance(); }
    TypeInfo& AddType(std::string name, const TypeInfo* base);
    EnumInfo& AddEnumInfo(std::string name);
    void RequireOpen(std::string_view what) const;

    std::vector<std::unique_ptr<TypeInfo>> m_types;
    std::map<std::string, const TypeInfo*, std::less<>> m_byName;
    std::vector<std::unique_ptr<EnumInfo>> m_enums;
    std::map<std::string, const EnumInfo*, std::less<>> m_enumsByName;
    bool m_frozen = false;
};

}  // namespace Vela::Engine
