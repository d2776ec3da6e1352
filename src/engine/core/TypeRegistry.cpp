/*
 * Builds and searches the table of types and enumerations that the header's builders fill in.
 * Registration goes through AddType or AddEnumInfo, which reject a frozen registry or a repeated
 * name, then store the entry on the heap and index it by name. Bases must be added before derived
 * types, because each new type copies its base's chain. Member lookups then walk the base links
 * upward.
 */
#include "engine/core/TypeRegistry.h"

#include <stdexcept>

namespace Vela::Engine {

// Names sharing one number resolve to the one registered first; an unknown number gives null.
const std::string* EnumInfo::NameOf(std::int64_t number) const {
    for (auto& [valueName, value] : values)
        if (value == number) return &valueName;
    return nullptr;
}

const std::int64_t* EnumInfo::NumberOf(std::string_view valueName) const {
    for (auto& [name_, value] : values)
        if (name_ == valueName) return &value;
    return nullptr;
}

// The search starts at the type itself, so a derived field hides a base field of the same name.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (auto& field : type->fields)
            if (field.name == fieldName) return &field;
    return nullptr;
}

// Without a form, the first match in registration order wins: for a readable and writable property
// that is the getter, which Property adds before the setter.
const CallableInfo* TypeInfo::FindCallable(std::string_view callableName) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (auto& callable : type->callables)
            if (callable.name == callableName) return &callable;
    return nullptr;
}

// A form mismatch doesn't stop the walk: if a derived type has only a getter for a name, asking
// for the setter still reaches the base's.
const CallableInfo* TypeInfo::FindCallable(std::string_view callableName, CallableInfo::Form form) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (auto& callable : type->callables)
            if (callable.name == callableName && callable.form == form) return &callable;
    return nullptr;
}

const EventInfo* TypeInfo::FindEvent(std::string_view eventName) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (auto& event : type->events)
            if (event.name == eventName) return &event;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> all;
    // The chain runs from the root at 0 to this type at `depth`, so inherited fields come first.
    for (int d = 0; d <= depth; ++d)
        for (auto& field : chain[d]->fields) all.push_back(&field);
    return all;
}

TypeRegistry& TypeRegistry::Instance() {
    // Never destroyed: handles checked during the exit of the process still find their types.
    static TypeRegistry* registry = new TypeRegistry;
    return *registry;
}

TypeRegistry::~TypeRegistry() = default;

void TypeRegistry::RequireOpen(std::string_view what) const {
    if (m_frozen)
        throw std::logic_error("type registry is frozen: " + std::string(what) +
                               " must be registered by the assembly before start-up ends");
}

TypeBuilder<Object> TypeRegistry::AddRoot() {
    TypeInfo& info = AddType(std::string(Object::kTypeName), nullptr);
    // The slots are shared by the whole process, so another registry instance leaves them alone
    // and finds bases by name instead.
    if (Owns()) TypeSlot<Object>::info = &info;
    return TypeBuilder<Object>(info);
}

TypeInfo& TypeRegistry::AddType(std::string name, const TypeInfo* base, TypeInfo::Kind kind) {
    RequireOpen(name);
    if (name.empty()) throw std::logic_error("a registered type needs a name");
    if (m_byName.count(name)) throw std::logic_error("type name registered twice: " + name);
    // Only the first entry may be an object type without a base, so AddRoot must precede even
    // static and value types.
    const bool root = (name == Object::kTypeName && m_types.empty()) || kind != TypeInfo::Kind::Object;
    if (!base && !root)
        throw std::logic_error("the base of " + name + " is not registered (register bases first)");
    if (base && base->depth + 1 >= kMaxTypeDepth) throw std::logic_error("type hierarchy too deep at " + name);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->kind = kind;
    info->base = base;
    info->index = static_cast<std::uint32_t>(m_types.size());
    if (base) {
        info->chain = base->chain;
        info->depth = static_cast<std::uint8_t>(base->depth + 1);
        // Copied once, so per-frame calls added to the base later don't reach this type.
        info->frameCalls = base->frameCalls;
    }
    info->chain[info->depth] = info.get();
    TypeInfo& added = *info;
    // `name` has been moved from, so the key comes from the stored entry, whose address survives
    // growth of the vector.
    m_byName.emplace(added.name, &added);
    m_types.push_back(std::move(info));
    return added;
}

EnumInfo& TypeRegistry::AddEnumInfo(std::string name) {
    RequireOpen(name);
    if (m_enumsByName.count(name)) throw std::logic_error("enumeration name registered twice: " + name);
    auto info = std::make_unique<EnumInfo>();
    info->name = std::move(name);
    EnumInfo& added = *info;
    m_enumsByName.emplace(added.name, &added);
    m_enums.push_back(std::move(info));
    return added;
}

void TypeRegistry::Freeze() { m_frozen = true; }

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

const EnumInfo* TypeRegistry::FindEnum(std::string_view name) const {
    auto found = m_enumsByName.find(name);
    return found == m_enumsByName.end() ? nullptr : found->second;
}

}  // namespace Vela::Engine
