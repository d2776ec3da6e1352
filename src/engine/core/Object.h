#pragma once
// Engine objects and the weak handles that point at them.
//
// Every scene object and component is an `Object` owned by the engine. Code holds them through
// `Ref<T>`: an index into the process-wide object table plus the generation the slot had when the
// object was registered. Destroying an object bumps its slot's generation, so every handle to it
// turns null at once: "the cached object was destroyed" is a null test. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Vela::Engine {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(ObjectId, ObjectId) = default;
    explicit operator bool() const { return generation != 0; }
};

class Object;

// Slots of every live object. Freed slots are reused with a higher generation.
class ObjectTable {
public:
    static ObjectTable& Instance();
    ObjectId Register(Object* object);
    void Unregister(ObjectId id);
    Object* Resolve(ObjectId id) const {
        if (id.index >= m_slots.size()) return nullptr;
        const Slot& slot = m_slots[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    size_t LiveCount() const { return m_slots.size() - m_free.size(); }

private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
};

class Object {
public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    ObjectId Id() const { return m_id; }

private:
    std::string m_name;
    ObjectId m_id;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_id(object ? static_cast<const Object*>(object)->Id() : ObjectId{}) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : m_id(other.Id()) {}

    // The target, or null once it was destroyed.
    T* Get() const { return static_cast<T*>(ObjectTable::Instance().Resolve(m_id)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }
    ObjectId Id() const { return m_id; }
    void Reset() { m_id = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_id == b.m_id; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.IsNull(); }

    // A handle made from an id whose object is known to be a T (checked by `RefCast`).
    static Ref FromId(ObjectId id) {
        Ref ref;
        ref.m_id = id;
        return ref;
    }

private:
    ObjectId m_id;
};

// Down-cast of a handle; null when the target is gone or not a T.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
    return Ref<T>(dynamic_cast<T*>(ref.Get()));
}

}  // namespace Vela::Engine
