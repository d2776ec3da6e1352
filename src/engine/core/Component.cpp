/*
 * Passes a component's requests on to its owner's engine. Tasks and invokes are filed under the
 * component's object id, by which the stop, cancel and query calls find them again, so they need a
 * component already attached to an object.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace Vela::Engine {

Transform& Component::GetTransform() const {
    return m_owner->GetTransform();
}

Ref<SceneObject> Component::OwnerRef() const {
    return Ref<SceneObject>(m_owner);
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Before OnCreate only the flag changes; CreateComponent reads it afterwards.
    if (!m_created || m_destroying) return;
    Engine& engine = m_owner->GetEngine();
    // Under an inactive object OnEnable waits until the object is activated.
    if (enabled && !m_live && m_owner->ActiveInHierarchy())
        engine.EnableComponent(*this);
    else if (!enabled && m_live)
        engine.DisableComponent(*this);
}

TaskHandle Component::StartTask(Task task) {
    // EndComponent stops tasks before OnDestroy runs, so one started there would miss that stop.
    if (m_destroying) return {};
    return m_owner->GetEngine().Tasks().Start(Id(), std::move(task));
}

void Component::StopTask(TaskHandle handle) {
    m_owner->GetEngine().Tasks().Stop(handle);
}
void Component::StopAllTasks() {
    m_owner->GetEngine().Tasks().StopAllOf(Id());
}

void Component::Invoke(std::function<void()> work, double delaySeconds, std::string key) {
    InvokeRepeating(std::move(work), delaySeconds, 0.0, std::move(key));
}

void Component::InvokeRepeating(std::function<void()> work, double delaySeconds, double repeatSeconds,
                                std::string key) {
    if (m_destroying) return;
    Engine& engine = m_owner->GetEngine();
    // A negative delay counts as zero: at game time 5, a delay of -2 is due at 5, not 3.
    engine.Invokes().Add(Id(), std::move(work), engine.Time() + std::max(0.0, delaySeconds), repeatSeconds,
                         std::move(key));
}

void Component::CancelInvoke() {
    m_owner->GetEngine().Invokes().CancelAllOf(Id());
}
void Component::CancelInvoke(std::string_view key) {
    m_owner->GetEngine().Invokes().Cancel(Id(), key);
}
bool Component::IsInvoking() const {
    return m_owner->GetEngine().Invokes().IsInvoking(Id());
}
bool Component::IsInvoking(std::string_view key) const {
    return m_owner->GetEngine().Invokes().IsInvoking(Id(), key);
}

}  // namespace Vela::Engine
