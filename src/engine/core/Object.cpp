/*
 * Registration hands out a slot index with its current generation, and unregistering moves the
 * generation on, so ids kept from before stop matching.
 */
#include "engine/core/Object.h"

#include "engine/core/FreeSlots.h"

namespace Vela::Engine {
constinit ObjectTable ObjectTable::s_instance;

ObjectId ObjectTable::Register(Object* object) {
    const std::uint32_t index = TakeFreeSlot(m_slots, m_free);
    m_slots[index].object = object;
    // With no type yet, a typed `Resolve` gives null until `SetType` is called.
    m_slots[index].type = nullptr;
    return {index, m_slots[index].generation};
}

void ObjectTable::Unregister(ObjectId id) {
    // A stale or null id is ignored; otherwise a second call would put the same slot on the free
    // list twice and two objects could share it.
    if (id.index >= m_slots.size() || m_slots[id.index].generation != id.generation) return;
    Slot& slot = m_slots[id.index];
    slot.object = nullptr;
    slot.type = nullptr;
    slot.doomed = false;
    // Skip 0 on wrap-around: it is the null generation.
    if (++slot.generation == 0) slot.generation = 1;
    m_free.push_back(id.index);
}

void ObjectTable::SetType(ObjectId id, const TypeInfo& type) {
    if (id.index >= m_slots.size() || m_slots[id.index].generation != id.generation) return;
    m_slots[id.index].type = &type;
}

void ObjectTable::MarkDoomed(ObjectId id) {
    if (id.index < m_slots.size() && m_slots[id.index].generation == id.generation && m_slots[id.index].object)
        m_slots[id.index].doomed = true;
}

Object::Object(std::string name) : m_name(std::move(name)), m_id(ObjectTable::Instance().Register(this)) {}

Object::~Object() { ObjectTable::Instance().Unregister(m_id); }

}  // namespace Vela::Engine
