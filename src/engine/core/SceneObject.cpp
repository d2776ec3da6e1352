/*
 * Scene-node operations that answer from the transform chain and leave bookkeeping to the engine.
 * Parent, child and path queries walk `m_transform` and turn each transform's owner into a handle,
 * so the hierarchy is stored in the transforms alone. Changes to the active flag or the parent are
 * written first and then reported to the engine together with the active state from before the
 * change. A new component is created here from its registered type, but the engine attaches it.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Vela::Engine {

Ref<SceneObject> SceneObject::Create(std::string name, Ref<SceneObject> parent) {
    return Engine::Instance().CreateObject(std::move(name), parent);
}

Ref<SceneObject> SceneObject::Find(std::string_view nameOrPath) {
    return Engine::Instance().Find(nameOrPath);
}

SceneObject::SceneObject(Engine& engine, std::string name)
    : Object(std::move(name)), m_engine(engine), m_transform(*this) {}

SceneObject::~SceneObject() {
    // Components go first, newest first, while the object is still whole.
    while (!m_components.empty()) m_components.pop_back();
}

bool SceneObject::ActiveInHierarchy() const {
    // Starts at this object's own transform, so one inactive ancestor is enough to make it
    // inactive whatever its own flag says.
    for (const Transform* t = &m_transform; t; t = t->Parent())
        if (!t->Owner().m_activeSelf) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    VELA_ASSERT_MAIN_THREAD();
    if (m_activeSelf == active || m_destroying) return;
    // Taken before the flag is written: the engine is handed the old effective state, which can no
    // longer be worked out afterwards.
    const bool wasActive = ActiveInHierarchy();
    m_activeSelf = active;
    m_engine.NoteHierarchyChange(*this);
    m_engine.ActivationChanged(*this, wasActive);
}

std::string SceneObject::Path() const {
    std::string path = Name();
    // Each ancestor's name goes in front, so "Reporter" becomes "DebugGUI/Reporter" and then
    // "UIRoot/DebugGUI/Reporter".
    for (const Transform* t = m_transform.Parent(); t; t = t->Parent()) path = t->Owner().Name() + "/" + path;
    return path;
}

int SceneObject::SceneId() const {
    // A child's own `m_sceneId` is not consulted and may be out of date; only the root's counts.
    return m_transform.Parent() ? m_transform.Root()->Owner().m_sceneId : m_sceneId;
}

Ref<SceneObject> SceneObject::Parent() const {
    const Transform* parent = m_transform.Parent();
    return parent ? parent->Owner().Self() : Ref<SceneObject>();
}

Ref<SceneObject> SceneObject::Child(size_t index) const {
    const Transform* child = m_transform.Child(index);
    return child ? child->Owner().Self() : Ref<SceneObject>();
}

std::vector<Ref<SceneObject>> SceneObject::Children() const {
    std::vector<Ref<SceneObject>> children;
    children.reserve(m_transform.ChildCount());
    for (const Transform* child : m_transform.Children()) children.push_back(child->Owner().Self());
    return children;
}

bool SceneObject::SetParent(Ref<SceneObject> parent, bool keepWorld) {
    VELA_ASSERT_MAIN_THREAD();
    SceneObject* target = parent.Get();
    return m_transform.SetParent(target ? &target->m_transform : nullptr, keepWorld);
}

Ref<SceneObject> SceneObject::FindChild(std::string_view path) const {
    const Transform* found = m_transform.FindChild(path);
    return found ? found->Owner().Self() : Ref<SceneObject>();
}

Ref<Component> SceneObject::AddComponent(const TypeInfo& type) {
    VELA_ASSERT_MAIN_THREAD();
    const TypeInfo& base = TypeOf<Component>();
    // Guards both steps below: `create` needs a creatable type, and the static cast is valid only
    // for types derived from Component.
    if (!type.Creatable() || !type.IsA(base)) {
        Log::Error("cannot add component " + type.name + " to " + Path() + ": the type cannot be created");
        return {};
    }
    if (m_destroying) return {};
    std::unique_ptr<Object> object = type.create();
    std::unique_ptr<Component> made(static_cast<Component*>(object.release()));
    // The handle has to be made before `Attach` takes ownership, because `made` is empty after the
    // move.
    Ref<Component> alive(made.get());
    m_engine.Attach(*this, std::move(made), true);
    return alive;
}

Ref<Component> SceneObject::GetComponent(std::string_view typeName) const {
    for (auto& c : m_components) {
        if (c->m_destroying) continue;
        // Climbs from the component's exact type through its bases, so asking for a base type's
        // name finds the first derived component in list order.
        for (const TypeInfo* t = &c->Type(); t; t = t->base)
            if (t->name == typeName) return Ref<Component>(c.get());
    }
    return {};
}

void SceneObject::OnParentChanged(bool wasActive, int oldSceneId) {
    // An object that has just become a root answers `SceneId` from its own field again, so the
    // scene it had under its former root is stored there, before the engine is told.
    if (!m_transform.Parent()) m_sceneId = oldSceneId;
    m_engine.ParentChanged(*this);
    m_engine.ActivationChanged(*this, wasActive);
}

}  // namespace Vela::Engine
