#include "engine/core/SceneObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Vela::Engine {

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    return Engine::Instance().CreateObject(std::move(name), parent);
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) { return Engine::Instance().Find(nameOrPath); }

SceneObject::SceneObject(Engine& engine, std::string name)
    : Object(std::move(name)), m_engine(engine), m_transform(*this) {}

SceneObject::~SceneObject() {
    // Components go first, newest first, while the object is still whole.
    while (!m_components.empty()) m_components.pop_back();
}

bool SceneObject::ActiveInHierarchy() const {
    for (const Transform* t = &m_transform; t; t = t->Parent())
        if (!t->Owner().m_activeSelf) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active || m_destroying) return;
    const bool wasActive = ActiveInHierarchy();
    m_activeSelf = active;
    m_engine.ActivationChanged(*this, wasActive);
}

std::string SceneObject::Path() const {
    std::string path = Name();
    for (const Transform* t = m_transform.Parent(); t; t = t->Parent()) path = t->Owner().Name() + "/" + path;
    return path;
}

int SceneObject::SceneId() const { return m_transform.Parent() ? m_transform.Root()->Owner().m_sceneId : m_sceneId; }

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::Error("cannot add component " + type.name + ": the type cannot be created");
        return nullptr;
    }
    if (m_destroying) return nullptr;
    std::unique_ptr<Component> made = type.create();
    made->m_type = &type;
    Component* component = made.get();
    Ref<Component> alive(component);
    m_engine.Attach(*this, std::move(made), true);
    return alive.Get();
}

Component* SceneObject::GetComponent(std::string_view typeName) const {
    for (auto& c : m_components)
        if (c->Type().name == typeName && !c->m_destroying) return c.get();
    return nullptr;
}

void SceneObject::OnParentChanged(bool wasActive, int oldSceneId) {
    if (!m_transform.Parent()) m_sceneId = oldSceneId;
    m_engine.ParentChanged(*this);
    m_engine.ActivationChanged(*this, wasActive);
}

}  // namespace Vela::Engine
