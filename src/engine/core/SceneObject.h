#pragma once
// A node of the scene: name, active flag, layer, transform and an ordered list of components.
// Owned by the engine; create with `SceneObject::Create` (or `Engine::CreateObject`) and hold as
// `Ref<SceneObject>`.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace Vela::Engine {

class Engine;

class SceneObject final : public Object {
public:
    // A new active root object (or child of `parent`) in the current engine's active scene.
    static SceneObject* Create(std::string name, Transform* parent = nullptr);
    // The first active object with that name, or the object at a "/"-separated path starting at a
    // root ("UIRoot/Camera"); null when none.
    static SceneObject* Find(std::string_view nameOrPath);

    explicit SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    Engine& GetEngine() const { return m_engine; }
    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }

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

    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(TypeOf<T>()));
    }
    // Adds a component of a registered type; runs its creation callback (and enable) at once.
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroying) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroying) found.push_back(t);
        return found;
    }
    // Depth first, this object first; inactive objects only with `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : m_transform.Children())
            if (T* t = child->Owner().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    Component* GetComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

private:
    friend class Engine;
    friend class Transform;
    friend class ObjectTemplate;
    void OnParentChanged(bool wasActive, int oldSceneId);

    Engine& m_engine;
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
    bool m_destroying = false;
    int m_layer = 0;
    int m_sceneId = 0;
    size_t m_slot = 0;  // position in the engine's object list
};

}  // namespace Vela::Engine
