#pragma once
// A node of the scene: name, active flag, layer, transform and an ordered list of components.
// Owned by the engine; create with `SceneObject::Create` (or `Engine::CreateObject`) and hold as
// `Ref<SceneObject>`. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Vela::Engine {

class Engine;

class SceneObject final : public Object {
public:
    static constexpr std::string_view kTypeName = "SceneObject";

    // A new active root object (or child of `parent`) in the current engine's active scene.
    static Ref<SceneObject> Create(std::string name, Ref<SceneObject> parent = {});
    // The first active object with that name, or the object at a "/"-separated path starting at a
    // root ("UIRoot/Camera"); null when none.
    static Ref<SceneObject> Find(std::string_view nameOrPath);

    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    Engine& GetEngine() const { return m_engine; }
    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }
    Ref<SceneObject> Self() const { return Ref<SceneObject>(const_cast<SceneObject*>(this)); }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    // The names from the root down to this object, "/"-separated ("UIRoot/DebugGUI/Reporter"); what
    // log lines use to say which object they mean.
    std::string Path() const;

    // The scene the object belongs to (its root's scene).
    int SceneId() const;

    // Hierarchy, in handles. Children keep their insertion order.
    Ref<SceneObject> Parent() const;
    size_t ChildCount() const { return m_transform.ChildCount(); }
    Ref<SceneObject> Child(size_t index) const;
    std::vector<Ref<SceneObject>> Children() const;
    // Re-parents (null: to the scene root). With `keepWorld` the world pose is kept, otherwise the
    // local values are. False when `parent` is this object or one of its descendants.
    bool SetParent(Ref<SceneObject> parent, bool keepWorld = true);
    // The descendant at a "/"-separated path of child names ("DebugGUI/Reporter"), or null.
    Ref<SceneObject> FindChild(std::string_view path) const;

    // Adds a component of a registered type; runs its creation callback (and enable) at once.
    // Null when the type cannot be created or the object is being destroyed.
    template <class T>
    Ref<T> AddComponent() {
        return RefCast<T>(AddComponent(TypeOf<T>()));
    }
    Ref<Component> AddComponent(const TypeInfo& type);

    // The first component that is a T (or derived from it), by registered type.
    template <class T>
    Ref<T> GetComponent() const {
        const TypeInfo& wanted = TypeOf<T>();
        for (auto& c : m_components)
            if (!c->m_destroying && c->Type().IsA(wanted)) return Ref<T>(static_cast<T*>(c.get()));
        return {};
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        const TypeInfo& wanted = TypeOf<T>();
        std::vector<Ref<T>> found;
        for (auto& c : m_components)
            if (!c->m_destroying && c->Type().IsA(wanted)) found.emplace_back(static_cast<T*>(c.get()));
        return found;
    }
    // Depth first, this object first; inactive objects only with `includeInactive`.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return {};
        if (Ref<T> t = GetComponent<T>()) return t;
        for (Transform* child : m_transform.Children())
            if (Ref<T> t = child->Owner().GetComponentInChildren<T>(includeInactive)) return t;
        return {};
    }
    // Calls `visit(T&)` for each component that is a T, in order, without making handles (for the
    // engine's per-frame walks). `visit` must not add or remove components of this object.
    template <class T, class Visit>
    void ForEachComponent(Visit&& visit) const {
        const TypeInfo& wanted = TypeOf<T>();
        for (auto& c : m_components)
            if (!c->m_destroying && c->Type().IsA(wanted)) visit(static_cast<T&>(*c));
    }
    // By registered type name (derived types count).
    Ref<Component> GetComponent(std::string_view typeName) const;
    // The component list itself, for engine services that walk it.
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

private:
    friend class Engine;
    friend class Transform;
    friend class ObjectTemplate;
    friend class TemplateBuild;
    void OnParentChanged(bool wasActive, int oldSceneId);

    Engine& m_engine;
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
    bool m_destroying = false;
    bool m_building = false;  // made by a template build that has not finished: `Find` skips it
    int m_layer = 0;
    int m_sceneId = 0;
    size_t m_slot = 0;     // position in the engine's object list
    int m_rootSlot = -1;   // position in the engine's root list, -1 when it has a parent
    std::uint64_t m_treeVersion = 0;  // on a root: the scene version of its hierarchy's last change
};

}  // namespace Vela::Engine
