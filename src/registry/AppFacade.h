#pragma once
// The manager registry: every manager of the client under a fixed name (see ManagerName), and the
// manager host, the scene object "GameManager" that carries the managers and survives every scene
// load. One per process; main thread only (it is not locked).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace Vela {

class AppFacade {
public:
    static AppFacade& Instance();

    // The manager host, found by name once and found again after it was destroyed; null when the
    // scene has none.
    Engine::Ref<Engine::SceneObject> AppGameManager();

    // Stores `object` under `typeName` unless the name is taken by a live manager (then nothing
    // changes). A manager destroyed without `RemoveManager` leaves its name free.
    void AddManager(std::string_view typeName, Engine::Ref<Engine::Object> object);

    // The manager under `typeName`; when there is none (or it was destroyed), a new T added to the
    // manager host (its creation callback runs at once) and registered under the name. A manager of
    // another type under the name is a programming error and throws std::bad_cast; a missing
    // manager host throws std::logic_error.
    template <class T>
    Engine::Ref<T> AddManager(std::string_view typeName) {
        if (Engine::Ref<Engine::Object> existing = Find(typeName)) {
            if (Engine::Ref<T> typed = Engine::RefCast<T>(existing)) return typed;
            throw std::bad_cast();
        }
        Engine::Ref<T> added = RequireHost().AddComponent<T>();
        AddManager(typeName, added);
        return added;
    }

    // The manager under `typeName` when it is a T, or null (absent, destroyed, another type).
    template <class T>
    Engine::Ref<T> GetManager(std::string_view typeName) const {
        return Engine::RefCast<T>(Find(typeName));
    }

    // Destroys the manager when it is a component and forgets the name in any case.
    void RemoveManager(std::string_view typeName);

    bool HasManager(std::string_view typeName) const { return static_cast<bool>(Find(typeName)); }
    // Registered names, in key order.
    std::vector<std::string> ManagerNames() const;

    // Called after each new registration with the name (tools trace boot with it).
    using AddedListener = std::function<void(std::string_view typeName)>;
    void SetAddedListener(AddedListener listener) { m_addedListener = std::move(listener); }

    // Forgets every registration and the cached host, without destroying anything (tests).
    void Clear();

private:
    AppFacade() = default;
    Engine::Ref<Engine::Object> Find(std::string_view typeName) const;
    Engine::SceneObject& RequireHost();

    // Keys compare exactly (ordinal, case-sensitive).
    std::map<std::string, Engine::Ref<Engine::Object>, std::less<>> _mManagers;
    Engine::Ref<Engine::SceneObject> _mGameManager;
    AddedListener m_addedListener;
};

}  // namespace Vela
