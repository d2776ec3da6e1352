#pragma once
// Behaviour attached to a scene object. The engine calls, in this order: `OnCreate` (at once, when
// added), `OnEnable`, `OnStart` (before the first update after creation, only while active and
// enabled), every frame `OnFixedUpdate` / `OnUpdate` / `OnLateUpdate` for the types that declared
// them when they registered (see TypeRegistry.h), `OnDisable`, `OnDestroy`. Deactivating the object
// disables its components; destroying it disables, then destroys them.

#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace Vela::Engine {

class SceneObject;
class Transform;
class Engine;

class Component : public Object {
public:
    static constexpr std::string_view kTypeName = "Component";

    Component() = default;
    ~Component() override = default;

    // The object the component is on; valid while the component is alive.
    SceneObject& Owner() const { return *m_owner; }
    Ref<SceneObject> OwnerRef() const;
    Transform& GetTransform() const;
    const TypeInfo& Type() const { return *TypePtr(); }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return m_live; }
    // Destroyed, or queued to be at the end of the frame: scripts see it as gone at once. A queued
    // component is still found by `GetComponent` and still runs its frame calls until then.
    bool IsDestroying() const { return m_destroying || ObjectTable::Instance().Doomed(Id()); }

    // Stepwise tasks hosted by this component (see Task.h); they end when it is destroyed.
    TaskHandle StartTask(Task task);
    void StopTask(TaskHandle handle);
    void StopAllTasks();

    // Timed invokes (game time; see InvokeScheduler.h). They fire while the object is inactive or
    // the component disabled, and end with the component. `key` names the invoke for
    // `CancelInvoke(key)`/`IsInvoking(key)`. A repeating invoke needs `repeatSeconds` > 0.
    void Invoke(std::function<void()> work, double delaySeconds, std::string key = {});
    void InvokeRepeating(std::function<void()> work, double delaySeconds, double repeatSeconds,
                         std::string key = {});
    void CancelInvoke();
    void CancelInvoke(std::string_view key);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view key) const;

    // The engine's callbacks.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFixedUpdate() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // A renderer of the object came into or went out of sight of every camera (RenderWorld.h).
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

private:
    friend class Engine;
    friend class SceneObject;
    friend class ObjectTemplate;
    friend class TemplateBuild;

    SceneObject* m_owner = nullptr;
    bool m_enabled = true;   // the component's own flag
    bool m_created = false;  // OnCreate ran
    bool m_live = false;     // OnEnable delivered and OnDisable not yet
    bool m_started = false;  // OnStart ran
    bool m_startQueued = false;
    bool m_destroying = false;  // OnDestroy ran or a deferred destroy is queued
    // Positions in the engine's per-frame lists, -1 when absent.
    int m_fixedSlot = -1;
    int m_updateSlot = -1;
    int m_lateSlot = -1;
};

}  // namespace Vela::Engine
