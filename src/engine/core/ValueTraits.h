/*
 * Each conversion here is picked at compile time by an `if constexpr` chain on the C++ type.
 * ValueTypeOf builds the static description of a type, ToFieldValue wraps a value, and
 * FromFieldValue unwraps one after checking kind and range. The branches run from special to
 * general, so their order matters. Descriptions hold the addresses of the type and enumeration
 * slots and can be built before registration, whereas converting a value struct reads through its
 * slot and needs it filled first.
 */
#pragma once
// How C++ types map onto field kinds: the kind (and range, enumeration, target type) of a member,
// argument or result type, and the conversions between a C++ value and a `FieldValue`.
// Supported: bool, integers, float, double, std::string, glm vec2/vec3/vec4/quat, Color, Rect,
// registered enumerations, std::vector of any of these, Ref<SceneObject>, Ref<component type>,
// AssetPath, byte buffers (`Bytes`), script functions (`ScriptFunction`, `Callback<...>`), types
// (`const TypeInfo*`) and registered value structs.

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/FieldValue.h"
#include "engine/core/Object.h"

namespace Vela::Engine {

class SceneObject;
template <class Signature>
class Callback;

// A plain struct passed to and from scripts by value (registered with `TypeRegistry::AddValue`).
template <class T>
concept ValueStruct = requires {
    { T::kValueStruct } -> std::convertible_to<bool>;
} && T::kValueStruct;

// A value struct's fields as a list in registration order, and back (defined by the registry).
FieldList StructToList(const TypeInfo& type, const void* value);
// FromFieldValue takes false as a failed conversion and discards the partly filled struct.
bool StructFromList(const TypeInfo& type, void* value, const FieldList& fields);

// Where the registry keeps the registered enumeration of each C++ enum; null until registered.
template <class E>
struct EnumSlot {
    // Being an inline static, this is one pointer per enum for the whole program; ValueTypeOf
    // hands out its address, so a description made earlier sees a later registration.
    static inline const EnumInfo* info = nullptr;
};

namespace Detail {

// These traits match exact types only: a const or reference-qualified vector falls to the false
// case, so callers pass plain types.
template <class X>
struct IsVector : std::false_type {};
template <class X>
struct IsVector<std::vector<X>> : std::true_type {
    using Item = X;
};

template <class X>
struct IsCallback : std::false_type {};
template <class S>
struct IsCallback<Callback<S>> : std::true_type {};

template <class X>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {
    using Target = X;
};

// Vectors are left out on purpose: kIsFieldType adds them one level deep, so `std::vector<int>` is
// accepted but a vector of vectors is not.
template <class M>
constexpr bool kIsPlainValue =
    std::is_same_v<M, bool> || std::is_arithmetic_v<M> || std::is_same_v<M, std::string> ||
    std::is_same_v<M, glm::vec2> || std::is_same_v<M, glm::vec3> || std::is_same_v<M, glm::vec4> ||
    std::is_same_v<M, glm::quat> || std::is_same_v<M, Color> || std::is_same_v<M, Rect> || std::is_enum_v<M> ||
    std::is_same_v<M, AssetPath> || IsRef<M>::value || std::is_same_v<M, Bytes> || std::is_same_v<M, ScriptFunction> ||
    IsCallback<M>::value || std::is_same_v<M, TypeRef> || std::is_same_v<M, const TypeInfo*> || ValueStruct<M> ||
    std::is_same_v<M, FieldValue>;

}  // namespace Detail

// `Item` exists only in the vector specialization, and `&&` alone would not stop the compiler from
// looking it up for other types; the `if constexpr` in the lambda does.
template <class M>
constexpr bool kIsFieldType = Detail::kIsPlainValue<M> || (Detail::IsVector<M>::value && [] {
    if constexpr (Detail::IsVector<M>::value) return Detail::kIsPlainValue<typename Detail::IsVector<M>::Item>;
    else return false;
}());

template <class M>
ValueType ValueTypeOf() {
    static_assert(kIsFieldType<M>, "this C++ type has no field kind");
    ValueType type;
    // Tested before the integers because `std::is_integral_v<bool>` is true; later in the chain a
    // bool would become an Int ranging from 0 to 1.
    if constexpr (std::is_same_v<M, bool>) {
        type.kind = FieldKind::Bool;
    } else if constexpr (std::is_same_v<M, FieldValue>) {
        type.kind = FieldKind::Any;
    } else if constexpr (std::is_same_v<M, Bytes>) {
        type.kind = FieldKind::Bytes;
    } else if constexpr (std::is_same_v<M, ScriptFunction> || Detail::IsCallback<M>::value) {
        type.kind = FieldKind::Function;
    } else if constexpr (std::is_same_v<M, TypeRef> || std::is_same_v<M, const TypeInfo*>) {
        type.kind = FieldKind::Type;
    } else if constexpr (ValueStruct<M>) {
        type.kind = FieldKind::Struct;
        // The slot's address is stored, not its present content, so this works whether or not the
        // struct is registered yet.
        type.target = &TypeSlot<M>::info;
    } else if constexpr (std::is_integral_v<M>) {
        type.kind = FieldKind::Int;
        type.min = static_cast<std::int64_t>(std::numeric_limits<M>::min());
        // The largest uint64_t would turn into -1 as a signed 64-bit number, so such types are
        // capped at INT64_MAX; a uint8_t simply gets 0 to 255.
        if constexpr (std::is_unsigned_v<M> && sizeof(M) >= sizeof(std::int64_t)) type.max = INT64_MAX;
        else type.max = static_cast<std::int64_t>(std::numeric_limits<M>::max());
    } else if constexpr (std::is_floating_point_v<M>) {
        type.kind = FieldKind::Float;
        type.singlePrecision = sizeof(M) < sizeof(double);
    } else if constexpr (std::is_same_v<M, std::string>) {
        type.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<M, glm::vec2>) {
        type.kind = FieldKind::Vec2;
    } else if constexpr (std::is_same_v<M, glm::vec3>) {
        type.kind = FieldKind::Vec3;
    } else if constexpr (std::is_same_v<M, glm::vec4>) {
        type.kind = FieldKind::Vec4;
    } else if constexpr (std::is_same_v<M, glm::quat>) {
        type.kind = FieldKind::Quat;
    } else if constexpr (std::is_same_v<M, Color>) {
        type.kind = FieldKind::Color;
    } else if constexpr (std::is_same_v<M, Rect>) {
        type.kind = FieldKind::Rect;
    } else if constexpr (std::is_enum_v<M>) {
        type.kind = FieldKind::Enum;
        type.enumInfo = &EnumSlot<M>::info;
    } else if constexpr (std::is_same_v<M, AssetPath>) {
        type.kind = FieldKind::AssetRef;
    } else if constexpr (Detail::IsRef<M>::value) {
        using Target = typename Detail::IsRef<M>::Target;
        // A reference to anything but SceneObject itself is described as a component reference,
        // with `target` telling which type is meant.
        type.kind = std::is_same_v<Target, SceneObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
        type.target = &TypeSlot<Target>::info;
    } else {
        // The list inherits the item's whole description, so range, enumeration and target speak
        // of the items. For `std::vector<std::int8_t>` the result is kind List, itemKind Int, min
        // -128 and max 127.
        ValueType item = ValueTypeOf<typename Detail::IsVector<M>::Item>();
        type = item;
        type.kind = FieldKind::List;
        type.itemKind = item.kind;
    }
    return type;
}

template <class M>
FieldValue ToFieldValue(const M& m) {
    if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, FieldValue>) {
        return FieldValue(m);
    } else if constexpr (std::is_same_v<M, Bytes>) {
        return FieldValue(m);
    } else if constexpr (Detail::IsCallback<M>::value) {
        return FieldValue(m.Script());
    } else if constexpr (std::is_same_v<M, const TypeInfo*>) {
        return FieldValue(TypeRef{m});
    } else if constexpr (ValueStruct<M>) {
        // The slot is dereferenced without a check, so the struct must be registered before its
        // first conversion.
        return FieldValue(StructToList(*TypeSlot<M>::info, &m));
    } else if constexpr (std::is_integral_v<M>) {
        return FieldValue(static_cast<std::int64_t>(m));
    } else if constexpr (std::is_floating_point_v<M>) {
        return FieldValue(static_cast<double>(m));
    } else if constexpr (std::is_enum_v<M>) {
        return FieldValue(EnumValue{static_cast<std::int64_t>(m)});
    } else if constexpr (Detail::IsRef<M>::value) {
        // Only the id is stored; FromFieldValue looks the object up again from it.
        return FieldValue(RefValue{m.Id()});
    } else if constexpr (Detail::IsVector<M>::value) {
        // Items convert one by one in order, and an empty vector gives an empty list, not an empty
        // value.
        FieldList list;
        list.reserve(m.size());
        for (const auto& item : m) list.push_back(ToFieldValue(item));
        return FieldValue(std::move(list));
    } else {
        return FieldValue(m);
    }
}

// Whether `v` fits the integer type M (300 does not fit a uint8_t, -1 no unsigned type).
template <class M>
bool FitsInteger(std::int64_t v) {
    if constexpr (std::is_unsigned_v<M>) {
        // The sign is tested before the cast, since -1 cast to unsigned becomes
        // 18446744073709551615 and would pass as a uint64_t.
        return v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<M>::max();
    } else {
        return v >= static_cast<std::int64_t>(std::numeric_limits<M>::min()) &&
               v <= static_cast<std::int64_t>(std::numeric_limits<M>::max());
    }
}

// Whether `v` fits the floating-point type M: a float refuses finite values beyond its range.
template <class M>
bool FitsFloat(double v) {
    // NaN compares false both ways and so passes the negated range test; infinities fail it and
    // are let through by the `isfinite` test. A finite 1e39 is refused for a float, whose limit is
    // about 3.4e38.
    if constexpr (sizeof(M) < sizeof(double)) return !(v > std::numeric_limits<M>::max() || v < -std::numeric_limits<M>::max()) || !std::isfinite(v);
    else return true;
}

// The C++ value of `v`, or nothing when `v` is of another kind or does not fit M. A reference to a
// destroyed object or one of another type becomes no reference.
template <class M>
std::optional<M> FromFieldValue(const FieldValue& v) {
    if constexpr (std::is_same_v<M, FieldValue>) {
        return v;
    } else if constexpr (std::is_same_v<M, bool>) {
        if (auto* p = v.As<bool>()) return *p;
    } else if constexpr (Detail::IsCallback<M>::value) {
        // An empty value converts successfully to a default callback, which callers must tell
        // apart from `std::nullopt`, the sign of a failed conversion.
        if (v.IsEmpty()) return M();
        if (auto* p = v.As<ScriptFunction>()) return M(*p);
    } else if constexpr (std::is_same_v<M, const TypeInfo*>) {
        if (v.IsEmpty()) return static_cast<const TypeInfo*>(nullptr);
        if (auto* p = v.As<TypeRef>()) return p->type;
    } else if constexpr (std::is_same_v<M, ScriptFunction> || std::is_same_v<M, TypeRef> || std::is_same_v<M, Bytes>) {
        if (v.IsEmpty()) return M();
        if (auto* p = v.As<M>()) return *p;
    } else if constexpr (ValueStruct<M>) {
        if (auto* p = v.As<FieldList>()) {
            M value{};
            if (StructFromList(*TypeSlot<M>::info, &value, *p)) return value;
        }
    } else if constexpr (std::is_integral_v<M>) {
        // Only a stored integer will do: a double of 2.0 is not turned into 2.
        if (auto* p = v.As<std::int64_t>(); p && FitsInteger<M>(*p)) return static_cast<M>(*p);
    } else if constexpr (std::is_floating_point_v<M>) {
        if (auto* p = v.As<double>(); p && FitsFloat<M>(*p)) return static_cast<M>(*p);
        // Integers are accepted too, so a script's 3 can fill a float. No range test is needed, as
        // 64-bit integers lie within float range, but large ones are rounded: 16777217 becomes
        // 16777216.
        if (auto* p = v.As<std::int64_t>()) return static_cast<M>(*p);
    } else if constexpr (std::is_enum_v<M>) {
        if (auto* p = v.As<EnumValue>()) return static_cast<M>(p->number);
        // A bare integer works like an EnumValue with the same number.
        if (auto* p = v.As<std::int64_t>()) return static_cast<M>(*p);
    } else if constexpr (Detail::IsRef<M>::value) {
        if (v.IsEmpty()) return M();
        if (auto* p = v.As<RefValue>()) {
            M ref = M::FromId(p->id);
            // Either way the conversion succeeds, so one stale reference does not make a whole
            // list fail.
            return ref ? ref : M();
        }
    } else if constexpr (Detail::IsVector<M>::value) {
        if (auto* p = v.As<FieldList>()) {
            M list;
            list.reserve(p->size());
            for (const FieldValue& item : *p) {
                auto converted = FromFieldValue<typename Detail::IsVector<M>::Item>(item);
                // One bad item rejects the whole list: {1, 300} gives no
                // `std::vector<std::int8_t>` at all, not a shortened one.
                if (!converted) return std::nullopt;
                list.push_back(std::move(*converted));
            }
            return list;
        }
    } else {
        // Strings, vectors of numbers from glm, colors, rects and asset paths need exactly their
        // own kind; nothing is converted between them.
        if (auto* p = v.As<M>()) return *p;
    }
    return std::nullopt;
}

}  // namespace Vela::Engine
