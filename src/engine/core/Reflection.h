#pragma once
// Field reflection of component types: each type registers its fields once (name, kind, accessor).
// The same table serves loading templates, cloning with `Instantiate`, and script bindings.
//
//   class Delay : public Component {
//   public:
//       float delayTime = 0;
//       static void Reflect(TypeBuilder<Delay>& type) { type.Field("delayTime", &Delay::delayTime); }
//   };
//
// A type is registered on first use (`TypeOf<T>()`, `AddComponent<T>()`) under its unqualified
// class name, or under `T::kTypeName` when the class defines one.

#include <cstdint>
#include <cxxabi.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Geometry.h"
#include "engine/core/Object.h"

namespace Vela::Engine {

class Component;
class SceneObject;

enum class FieldKind { Bool, Int, Float, String, Vec2, Vec3, Vec4, Color, ObjectRef, ComponentRef };

std::string_view FieldKindName(FieldKind kind);

// A reference held in a field: the id of a scene object or component (null id: no reference).
struct RefValue {
    ObjectId id;
    friend bool operator==(const RefValue&, const RefValue&) = default;
};

using FieldValue =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, glm::vec2, glm::vec3, glm::vec4, Color, RefValue>;

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::function<FieldValue(const Component&)> get;
    // Takes a value of the field's kind; a reference of the wrong type is stored as null.
    std::function<void(Component&, const FieldValue&)> set;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view fieldName) const;
};

// All registered component types by name.
class TypeRegistry {
public:
    static TypeRegistry& Instance();
    // Makes `info` (which lives for the whole process) findable by its name, unless another type
    // already holds the name: then an error is logged and the type is reachable only as TypeOf<T>.
    void Add(const TypeInfo& info);
    const TypeInfo* Find(std::string_view name) const;

private:
    std::map<std::string, const TypeInfo*, std::less<>> m_types;
};

namespace Detail {
std::string UnqualifiedName(const char* mangled);

template <class M>
struct FieldTraits;
template <> struct FieldTraits<bool> { static constexpr FieldKind kind = FieldKind::Bool; };
template <> struct FieldTraits<int> { static constexpr FieldKind kind = FieldKind::Int; };
template <> struct FieldTraits<std::int64_t> { static constexpr FieldKind kind = FieldKind::Int; };
template <> struct FieldTraits<float> { static constexpr FieldKind kind = FieldKind::Float; };
template <> struct FieldTraits<double> { static constexpr FieldKind kind = FieldKind::Float; };
template <> struct FieldTraits<std::string> { static constexpr FieldKind kind = FieldKind::String; };
template <> struct FieldTraits<glm::vec2> { static constexpr FieldKind kind = FieldKind::Vec2; };
template <> struct FieldTraits<glm::vec3> { static constexpr FieldKind kind = FieldKind::Vec3; };
template <> struct FieldTraits<glm::vec4> { static constexpr FieldKind kind = FieldKind::Vec4; };
template <> struct FieldTraits<Color> { static constexpr FieldKind kind = FieldKind::Color; };
template <class T> struct FieldTraits<Ref<T>> {
    static constexpr FieldKind kind = std::is_same_v<T, SceneObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
};

template <class M>
FieldValue ToValue(const M& m) {
    if constexpr (std::is_same_v<M, int>) return static_cast<std::int64_t>(m);
    else if constexpr (std::is_same_v<M, float>) return static_cast<double>(m);
    else if constexpr (requires { m.Id(); }) return RefValue{m.Id()};
    else return m;
}

template <class M>
void FromValue(M& m, const FieldValue& v) {
    if constexpr (std::is_same_v<M, int>) {
        if (auto* p = std::get_if<std::int64_t>(&v)) m = static_cast<int>(*p);
    } else if constexpr (std::is_same_v<M, float>) {
        if (auto* p = std::get_if<double>(&v)) m = static_cast<float>(*p);
    } else if constexpr (requires { m.Get(); }) {
        using Target = std::remove_pointer_t<decltype(m.Get())>;
        if (auto* p = std::get_if<RefValue>(&v))
            m = Ref<Target>(dynamic_cast<Target*>(ObjectTable::Instance().Resolve(p->id)));
    } else {
        if (auto* p = std::get_if<M>(&v)) m = *p;
    }
}
}  // namespace Detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        m_info.fields.push_back(FieldInfo{
            std::move(name), Detail::FieldTraits<M>::kind,
            [member](const Component& c) { return Detail::ToValue(static_cast<const T&>(c).*member); },
            [member](Component& c, const FieldValue& v) { Detail::FromValue(static_cast<T&>(c).*member, v); }});
        return *this;
    }

private:
    TypeInfo& m_info;
};

template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo& info = []() -> const TypeInfo& {
        static TypeInfo made_;
        TypeInfo* made = &made_;
        if constexpr (requires { T::kTypeName; }) made->name = std::string(T::kTypeName);
        else made->name = Detail::UnqualifiedName(typeid(T).name());
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            made->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        if constexpr (requires(TypeBuilder<T>& b) { T::Reflect(b); }) {
            TypeBuilder<T> builder(*made);
            T::Reflect(builder);
        }
        TypeRegistry::Instance().Add(*made);
        return *made;
    }();
    return info;
}

}  // namespace Vela::Engine
