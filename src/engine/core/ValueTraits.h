#pragma once
// How C++ types map onto field kinds: the kind (and range, enumeration, target type) of a member,
// argument or result type, and the conversions between a C++ value and a `FieldValue`.
// Supported: bool, integers, float, double, std::string, glm vec2/vec3/vec4/quat, Color, Rect,
// registered enumerations, std::vector of any of these, Ref<SceneObject>, Ref<component type>,
// AssetPath.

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

// Where the registry keeps the registered enumeration of each C++ enum; null until registered.
template <class E>
struct EnumSlot {
    static inline const EnumInfo* info = nullptr;
};

namespace Detail {

template <class X>
struct IsVector : std::false_type {};
template <class X>
struct IsVector<std::vector<X>> : std::true_type {
    using Item = X;
};

template <class X>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {
    using Target = X;
};

template <class M>
constexpr bool kIsPlainValue =
    std::is_same_v<M, bool> || std::is_arithmetic_v<M> || std::is_same_v<M, std::string> ||
    std::is_same_v<M, glm::vec2> || std::is_same_v<M, glm::vec3> || std::is_same_v<M, glm::vec4> ||
    std::is_same_v<M, glm::quat> || std::is_same_v<M, Color> || std::is_same_v<M, Rect> || std::is_enum_v<M> ||
    std::is_same_v<M, AssetPath> || IsRef<M>::value;

}  // namespace Detail

template <class M>
constexpr bool kIsFieldType = Detail::kIsPlainValue<M> || (Detail::IsVector<M>::value && [] {
    if constexpr (Detail::IsVector<M>::value) return Detail::kIsPlainValue<typename Detail::IsVector<M>::Item>;
    else return false;
}());

template <class M>
ValueType ValueTypeOf() {
    static_assert(kIsFieldType<M>, "this C++ type has no field kind");
    ValueType type;
    if constexpr (std::is_same_v<M, bool>) {
        type.kind = FieldKind::Bool;
    } else if constexpr (std::is_integral_v<M>) {
        type.kind = FieldKind::Int;
        type.min = static_cast<std::int64_t>(std::numeric_limits<M>::min());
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
        type.kind = std::is_same_v<Target, SceneObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
        type.target = &TypeSlot<Target>::info;
    } else {
        ValueType item = ValueTypeOf<typename Detail::IsVector<M>::Item>();
        type = item;
        type.kind = FieldKind::List;
        type.itemKind = item.kind;
    }
    return type;
}

template <class M>
FieldValue ToFieldValue(const M& m) {
    if constexpr (std::is_same_v<M, bool>) {
        return FieldValue(m);
    } else if constexpr (std::is_integral_v<M>) {
        return FieldValue(static_cast<std::int64_t>(m));
    } else if constexpr (std::is_floating_point_v<M>) {
        return FieldValue(static_cast<double>(m));
    } else if constexpr (std::is_enum_v<M>) {
        return FieldValue(EnumValue{static_cast<std::int64_t>(m)});
    } else if constexpr (Detail::IsRef<M>::value) {
        return FieldValue(RefValue{m.Id()});
    } else if constexpr (Detail::IsVector<M>::value) {
        FieldList list;
        list.reserve(m.size());
        for (const auto& item : m) list.push_back(ToFieldValue(item));
        return FieldValue(std::move(list));
    } else {
        return FieldValue(m);
    }
}

// The C++ value of `v`, or nothing when `v` is of another kind. A reference to a destroyed object
// or one of another type becomes no reference.
template <class M>
std::optional<M> FromFieldValue(const FieldValue& v) {
    if constexpr (std::is_same_v<M, bool>) {
        if (auto* p = v.As<bool>()) return *p;
    } else if constexpr (std::is_integral_v<M>) {
        if (auto* p = v.As<std::int64_t>()) return static_cast<M>(*p);
    } else if constexpr (std::is_floating_point_v<M>) {
        if (auto* p = v.As<double>()) return static_cast<M>(*p);
        if (auto* p = v.As<std::int64_t>()) return static_cast<M>(*p);
    } else if constexpr (std::is_enum_v<M>) {
        if (auto* p = v.As<EnumValue>()) return static_cast<M>(p->number);
        if (auto* p = v.As<std::int64_t>()) return static_cast<M>(*p);
    } else if constexpr (Detail::IsRef<M>::value) {
        if (v.IsEmpty()) return M();
        if (auto* p = v.As<RefValue>()) {
            M ref = M::FromId(p->id);
            return ref ? ref : M();
        }
    } else if constexpr (Detail::IsVector<M>::value) {
        if (auto* p = v.As<FieldList>()) {
            M list;
            list.reserve(p->size());
            for (const FieldValue& item : *p) {
                auto converted = FromFieldValue<typename Detail::IsVector<M>::Item>(item);
                if (!converted) return std::nullopt;
                list.push_back(std::move(*converted));
            }
            return list;
        }
    } else {
        if (auto* p = v.As<M>()) return *p;
    }
    return std::nullopt;
}

}  // namespace Vela::Engine
