/*
 * Keeps the process-wide table of component types by name: TypeOf<T> describes a type once, takes
 * its name from UnqualifiedName unless the class defines kTypeName, and hands the description to
 * Add, after which Find can return it.
 */
#include "engine/core/Reflection.h"

#include <cstdlib>

#include "engine/core/Log.h"

namespace Vela::Engine {

std::string_view FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool: return "bool";
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::String: return "string";
        case FieldKind::Vec2: return "vec2";
        case FieldKind::Vec3: return "vec3";
        case FieldKind::Vec4: return "vec4";
        case FieldKind::Color: return "color";
        case FieldKind::ObjectRef: return "object reference";
        case FieldKind::ComponentRef: return "component reference";
    }
    return "?";
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (auto& field : fields)
        if (field.name == fieldName) return &field;
    return nullptr;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(const TypeInfo& info) {
    // The map stores the pointer, not a copy, and emplace never replaces an entry, so the first
    // type to take a name keeps it.
    if (!m_types.emplace(info.name, &info).second)
        Log::Error("component type name registered twice: " + info.name);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto found = m_types.find(name);
    return found == m_types.end() ? nullptr : found->second;
}

namespace Detail {
std::string UnqualifiedName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates with malloc, hence free, which also accepts the null of a failed
    // call.
    std::free(demangled);
    size_t colon = name.rfind("::");
    // In "Vela::Engine::Delay" the last "::" is at 12, so the name starts at 14: "Delay".
    return colon == std::string::npos ? name : name.substr(colon + 2);
}
}  // namespace Detail

}  // namespace Vela::Engine
