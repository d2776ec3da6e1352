#pragma once
// The values that fields of registered types hold, in one form that templates, cloning and the
// script binding share. See FieldKinds.h for what each kind looks like in a template file.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Geometry.h"
#include "engine/core/ObjectId.h"
#include "engine/core/ScriptFunction.h"

namespace Vela::Engine {

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Color,
    Rect,
    Enum,          // an enumeration value, by name or number
    List,          // a list of values of one kind
    ObjectRef,     // a scene object of the same hierarchy
    ComponentRef,  // a component of the same hierarchy
    AssetRef,      // an asset, by its path
    Bytes,         // a byte buffer (scripts see a string)
    Function,      // a script function handed over by a script
    Type,          // a registered type as a value (`GetComponent(typeof(Image))`)
    Struct,        // a registered value struct, its fields in registration order
    Any,           // any value a script hands over (a `FieldValue` of whatever kind it is)
};
inline constexpr int kFieldKindCount = static_cast<int>(FieldKind::Any) + 1;

struct TypeInfo;

// A byte buffer; scripts hand it over and get it back as a string, byte for byte.
using Bytes = std::vector<std::uint8_t>;

// A registered type named as a value; null names no type.
struct TypeRef {
    const TypeInfo* type = nullptr;
    friend bool operator==(const TypeRef&, const TypeRef&) = default;
};

// An enumeration value as its number; the field's enumeration gives the names.
struct EnumValue {
    std::int64_t number = 0;
    friend bool operator==(const EnumValue&, const EnumValue&) = default;
};

// An asset named by its path ("Assets/art/ui/icon.png"); empty: no asset.
struct AssetPath {
    std::string path;
    friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

// A reference to a scene object or a component. A live value holds the target's id; a value inside
// a template holds the node (and component position) it points at, or the id of an object outside
// the template's hierarchy. No id and no node: no reference.
struct RefValue {
    ObjectId id;
    int node = -1;
    int component = -1;  // -1: the node's scene object itself
    bool IsLocal() const { return node >= 0; }
    bool IsNull() const { return !id && node < 0; }
    friend bool operator==(const RefValue&, const RefValue&) = default;
};

struct FieldValue;
using FieldList = std::vector<FieldValue>;

using FieldVariant = std::variant<std::monostate, bool, std::int64_t, double, std::string, glm::vec2, glm::vec3,
                                  glm::vec4, glm::quat, Color, Rect, EnumValue, AssetPath, RefValue, FieldList, Bytes,
                                  ScriptFunction, TypeRef>;

struct FieldValue : FieldVariant {
    using FieldVariant::FieldVariant;
    using FieldVariant::operator=;
    FieldValue() = default;
    FieldValue(int v) : FieldVariant(static_cast<std::int64_t>(v)) {}
    FieldValue(float v) : FieldVariant(static_cast<double>(v)) {}
    FieldValue(const char* v) : FieldVariant(std::string(v)) {}

    const FieldVariant& Variant() const { return *this; }
    FieldVariant& Variant() { return *this; }
    template <class X>
    const X* As() const {
        return std::get_if<X>(&Variant());
    }
    template <class X>
    X* As() {
        return std::get_if<X>(&Variant());
    }
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(Variant()); }
};

bool operator==(const FieldValue& a, const FieldValue& b);

// Calls `visit` for every reference in `value`, lists included.
template <class Visit>
void ForEachRef(FieldValue& value, Visit&& visit) {
    if (auto* ref = value.As<RefValue>()) {
        visit(*ref);
    } else if (auto* list = value.As<FieldList>()) {
        for (FieldValue& item : *list) ForEachRef(item, visit);
    }
}

}  // namespace Vela::Engine
