#pragma once
// Engine objects and the weak handles that point at them.
//
// Every scene object and component is an `Object` owned by the engine. Code holds them through
// `Ref<T>`: an index into the process-wide object table plus the generation the slot had when the
// object was registered. Destroying an object bumps its slot's generation, so every handle to it
// turns null at once: "the cached object was destroyed" is a null test. The table also knows each
// live object's registered type, so `Ref<T>::Get()` checks the type in constant time (no unchecked
// cast, no `dynamic_cast`), and a handle a script holds (id, generation, type) is checked the same
// way. Main thread only.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ObjectId.h"
#include "engine/core/TypeInfo.h"

namespace Vela::Engine {

class Object;

// Where the registry keeps the registered type of each C++ class; null until it is registered.
template <class T>
struct TypeSlot {
    static inline const TypeInfo* info = nullptr;
};

// The registered type of T; asking for an unregistered one is a programming error.
template <class T>
const TypeInfo& TypeOf() {
    if (const TypeInfo* info = TypeSlot<T>::info) return *info;
    if constexpr (requires { T::kTypeName; })
        throw std::logic_error("type " + std::string(T::kTypeName) + " is not registered");
    else
        throw std::logic_error("a type that is not registered was used as an engine type");
}

// Slots of every live object. Freed slots are reused with a higher generation.
class ObjectTable {
public:
    struct Slot {
        Object* object = nullptr;
        const TypeInfo* type = nullptr;  // set once the object is complete
        std::uint32_t generation = 1;
        bool doomed = false;  // queued for destruction at the end of the frame
    };

    // Inline: every handle check of the engine and the script binding starts here.
    static ObjectTable& Instance() { return s_instance; }

    ObjectId Register(Object* object);
    void Unregister(ObjectId id);
    // Records the object's registered type (done by the code that creates it).
    void SetType(ObjectId id, const TypeInfo& type);
    // Marks a live object as queued for destruction; scripts treat it as destroyed from then on.
    void MarkDoomed(ObjectId id);
    bool Doomed(ObjectId id) const {
        const Slot* slot = Find(id);
        return slot && slot->doomed;
    }

    const Slot* Find(ObjectId id) const {
        if (id.index >= m_slots.size()) return nullptr;
        const Slot& slot = m_slots[id.index];
        return slot.generation == id.generation && slot.object ? &slot : nullptr;
    }
    Object* Resolve(ObjectId id) const {
        const Slot* slot = Find(id);
        return slot ? slot->object : nullptr;
    }
    // The object when it is alive and a `type` (or derived from it).
    Object* Resolve(ObjectId id, const TypeInfo& type) const {
        const Slot* slot = Find(id);
        return slot && slot->type && slot->type->IsA(type) ? slot->object : nullptr;
    }
    const TypeInfo* TypeOfObject(ObjectId id) const {
        const Slot* slot = Find(id);
        return slot ? slot->type : nullptr;
    }
    size_t LiveCount() const { return m_slots.size() - m_free.size(); }

private:
    static ObjectTable s_instance;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
};

class Object {
public:
    static constexpr std::string_view kTypeName = "Object";

    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    ObjectId Id() const { return m_id; }
    // The registered type; null only while the object is being constructed.
    const TypeInfo* TypePtr() const { return ObjectTable::Instance().TypeOfObject(m_id); }

private:
    // Kept small: components' hot state shares the object's first cache line.
    std::string m_name;
    ObjectId m_id;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From a raw pointer only on purpose: framework code passes handles.
    explicit Ref(T* object) : m_id(object ? static_cast<const Object*>(object)->Id() : ObjectId{}) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : m_id(other.Id()) {}

    // A handle from an id (a script's handle, a stored reference); `Get` checks the type.
    static Ref FromId(ObjectId id) {
        Ref ref;
        ref.m_id = id;
        return ref;
    }

    // The target, or null once it was destroyed (or when the id names an object of another type).
    T* Get() const {
        const ObjectTable::Slot* slot = ObjectTable::Instance().Find(m_id);
        if (!slot) return nullptr;
        if constexpr (std::is_same_v<T, Object>) {
            return slot->object;
        } else {
            return slot->type && slot->type->IsA(TypeOf<T>()) ? static_cast<T*>(slot->object) : nullptr;
        }
    }
    T* operator->() const {
        T* target = Get();
        if (!target) throw std::logic_error("a null or destroyed object was used");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }
    ObjectId Id() const { return m_id; }
    void Reset() { m_id = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_id == b.m_id || (a.IsNull() && b.IsNull()); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.IsNull(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    ObjectId m_id;
};

// Down-cast of a handle; null when the target is gone or not a T.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
    Ref<T> cast = Ref<T>::FromId(ref.Id());
    return cast ? cast : Ref<T>();
}

}  // namespace Vela::Engine
