/*
 * Keeps the client's managers in a name-sorted map of engine references and finds the host object
 * that carries them. A lookup returns whatever reference is stored, so callers must test it for a
 * destroyed object. The templated AddManager looks the name up first, then adds a component to the
 * host and registers it through the plain overload, which tells the listener.
 */
#include "registry/AppFacade.h"

#include <stdexcept>

#include "engine/core/Engine.h"

namespace Vela {

using Engine::Object;
using Engine::SceneObject;

AppFacade& AppFacade::Instance() {
    static AppFacade instance;
    return instance;
}

Engine::Ref<SceneObject> AppFacade::AppGameManager() {
    if (!_mGameManager) _mGameManager = SceneObject::Find("GameManager");
    return _mGameManager;
}

SceneObject& AppFacade::RequireHost() {
    SceneObject* host = AppGameManager().Get();
    if (!host) throw std::logic_error("the scene has no manager host object \"GameManager\"");
    return *host;
}

void AppFacade::AddManager(std::string_view typeName, Engine::Ref<Object> object) {
    if (!object) return;
    auto found = _mManagers.find(typeName);
    if (found != _mManagers.end()) {
        if (found->second) return;
        found->second = object;  // the old manager was destroyed: the name is free again
    } else {
        _mManagers.emplace(std::string(typeName), object);
    }
    // Reached only when the map changed: an empty object or a name still taken stays silent.
    if (m_addedListener) m_addedListener(typeName);
}

Engine::Ref<Object> AppFacade::Find(std::string_view typeName) const {
    auto found = _mManagers.find(typeName);
    return found == _mManagers.end() ? Engine::Ref<Object>() : found->second;
}

void AppFacade::RemoveManager(std::string_view typeName) {
    auto found = _mManagers.find(typeName);
    if (found == _mManagers.end()) return;
    if (auto component = Engine::RefCast<Engine::Component>(found->second)) Engine::Engine::Instance().Destroy(*component);
    _mManagers.erase(found);
}

// Names of managers destroyed without RemoveManager are listed too, although HasManager answers
// false for them.
std::vector<std::string> AppFacade::ManagerNames() const {
    std::vector<std::string> names;
    for (auto& [name, object] : _mManagers) names.push_back(name);
    return names;
}

void AppFacade::Clear() {
    _mManagers.clear();
    _mGameManager.Reset();
    m_addedListener = nullptr;
}

}  // namespace Vela
