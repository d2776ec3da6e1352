#include "engine/core/Engine.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WorkerPool.h"

namespace Vela::Engine {
namespace {
Engine* g_current = nullptr;
Engine::Assembly g_assembly = nullptr;
}

void Engine::InstallAssembly(Assembly assembly) {
    g_assembly = assembly;
}

Engine::Engine(std::unique_ptr<Clock> clock)
    : m_clock(clock ? std::move(clock) : std::make_unique<VirtualClock>()),
      m_mainQueue(std::make_shared<MainThreadQueue>()) {
    if (g_current) throw std::logic_error("an engine already exists; only one runs at a time");
    if (!TypeRegistry::Instance().Frozen())
        throw std::logic_error("the type registry must be filled and frozen before an engine starts");
    if (!g_assembly)
        throw std::logic_error("the engine's assembly must be installed before an engine starts");
    g_current = this;
    Detail::MarkMainThread();
    g_assembly(*this);
    m_scenes = std::make_unique<SceneManager>(*this);
    for (Registered& part : m_subsystems) part.subsystem->Start(*this);
    m_lastRealTime = m_clock->Now();
}

Engine::~Engine() {
    // Loads in flight go first: a cancelled build destroys the objects it made.
    m_scenes->CancelPending();
    for (Registered& part : m_subsystems) part.subsystem->Stop();
    DestroySubsystems(TeardownStage::BeforeObjects);
    // Tear down like a scene unload of everything, so components see disable and destroy; the
    // assets stay until then, since those callbacks may still look assets up or release them.
    while (!m_roots.empty()) {
        if (SceneObject* root = m_roots.back())
            DestroyObjectNow(*root);
        else
            m_roots.pop_back();
    }
    DestroySubsystems(TeardownStage::AfterObjects);
    m_parts.assets = nullptr;
    m_parts.assetObjects = nullptr;
    m_parts.templates = nullptr;
    m_tasks.Clear();
    m_invokes.Clear();
    m_scenes.reset();
    m_workers.reset();
    DestroySubsystems(TeardownStage::Last);
    m_parts = {};
    g_current = nullptr;
    Detail::ClearMainThread();
}

void Engine::AddSubsystem(std::unique_ptr<Subsystem> subsystem, SubsystemRole role) {
    Subsystem* part = subsystem.get();
    for (int phase = 0; phase < kFramePhaseCount; ++phase)
        if (role.phases & (1u << phase)) m_phaseLists[phase].push_back(part);
    if (role.seesObjectEnds) m_endWatchers.push_back(part);
    m_subsystems.push_back(Registered{std::move(subsystem), role});
}

// Newest first within a stage, so a subsystem goes before those registered ahead of it.
void Engine::DestroySubsystems(TeardownStage stage) {
    for (size_t i = m_subsystems.size(); i-- > 0;) {
        Registered& part = m_subsystems[i];
        if (part.role.teardown != stage || !part.subsystem) continue;
        Subsystem* gone = part.subsystem.get();
        for (auto& list : m_phaseLists) std::erase(list, gone);
        std::erase(m_endWatchers, gone);
        part.subsystem.reset();
    }
}

void Engine::NoteSceneChange(const SceneObject& where) {
    ++m_sceneVersion;
    // Inside a subtree being destroyed the hierarchy is marked when the subtree leaves it, so the
    // many changes of its components need not each walk up to the root.
    if (where.m_destroying) return;
    where.GetTransform().Root()->Owner().m_treeVersion = m_sceneVersion;
}

std::uint64_t Engine::TreeVersion(const SceneObject& root) const {
    return std::max(root.GetTransform().Root()->Owner().m_treeVersion, m_everywhereVersion);
}

void Engine::RunPhase(FramePhase phase) {
    for (Subsystem* part : m_phaseLists[static_cast<size_t>(phase)]) part->RunPhase(phase);
}

void Engine::NoteObjectEnded(ObjectId id) {
    for (Subsystem* part : m_endWatchers) part->ObjectEnded(id);
}

WorkerPool& Engine::Workers() {
    if (!m_workers) m_workers = std::make_unique<WorkerPool>(m_workerThreads);
    return *m_workers;
}

Engine& Engine::Instance() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

Engine* Engine::Current() {
    return g_current;
}

// ---- frames ----------------------------------------------------------------------------------

void Engine::Frame() {
    VELA_ASSERT_MAIN_THREAD();
    const double now = m_clock->Now();
    m_unscaledDelta = std::max(0.0, now - m_lastRealTime);
    m_lastRealTime = now;
    m_deltaTime = std::min(m_unscaledDelta, m_maxDelta) * m_timeScale;
    m_time += m_deltaTime;
    ++m_frameCount;

    m_mainQueue->Drain(*m_clock, m_mainQueueBudget);
    RunStarts();
    RunFixedUpdates();
    RunUpdates();
    RunInvokes();
    RunPhase(FramePhase::Tweens);
    RunPhase(FramePhase::WebRequests);
    m_tasks.ResumeReady(m_frameCount, m_time, m_clock->Now());
    RunPhase(FramePhase::AsyncLoads);
    RunLateUpdates();
    RunPhase(FramePhase::Visibility);
    RunPhase(FramePhase::Layout);
    m_tasks.ResumeEndOfFrame(m_frameCount);
    RunDeferredDestroys();
    m_scenes->ProcessUnloads();
    m_scenes->ProcessPending();
    RunPhase(FramePhase::FrameEnd);
    CompactFrameLists();
}

void Engine::Step(double seconds) {
    if (auto* clock = GetVirtualClock()) clock->Advance(seconds);
    Frame();
}

void Engine::StepFrames(int frames, double secondsEach) {
    for (int i = 0; i < frames; ++i) Step(secondsEach);
}

void Engine::WaitForNextFrame() {
    const int fps = Application::TargetFrameRate();
    if (fps <= 0) return;
    m_clock->WaitUntil(m_lastRealTime + 1.0 / fps);
}

// Logs the failure that is being handled; called from a catch block. `c` is null when the
// component is gone (or may be: a callback can destroy its own component before it throws).
static void LogCallbackFailure(const Component* c, const char* phase) {
    std::string where = c ? c->Type().name + "." + phase + " on " + c->Owner().Path() : std::string(phase);
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string(e.what()) + " (" + where + ")");
    } catch (...) {
        Log::Error("unknown exception (" + where + ")");
    }
}

template <class Fn>
void Engine::Guarded(Component& c, const char* phase, Fn&& fn) {
    Ref<Component> alive(&c);
    try {
        fn();
    } catch (...) {
        LogCallbackFailure(alive.Get(), phase);
    }
}

void Engine::JoinFrameLists(Component& c) {
    // What a type takes part in is declared when it registers.
    const std::uint8_t calls = c.Type().frameCalls;
    auto join = [&c](std::vector<Component*>& list, int& slot) {
        if (slot >= 0) return;
        slot = static_cast<int>(list.size());
        list.push_back(&c);
    };
    if (calls & kFixedUpdate) join(m_fixedUpdates, c.m_fixedSlot);
    if (calls & kUpdate) join(m_updates, c.m_updateSlot);
    if (calls & kLateUpdate) join(m_lateUpdates, c.m_lateSlot);
}

void Engine::LeaveFrameList(std::vector<Component*>& list, int& slot) {
    if (slot < 0) return;
    list[slot] = nullptr;
    slot = -1;
    m_updatesDirty = true;
}

void Engine::RunStarts() {
    while (!m_startQueue.empty()) {
        std::vector<ObjectId> queue;
        queue.swap(m_startQueue);
        for (ObjectId id : queue) {
            auto* c = static_cast<Component*>(ObjectTable::Instance().Resolve(id));
            if (!c) continue;
            c->m_startQueued = false;
            // A disabled component is queued again when it is enabled.
            if (c->m_started || c->m_destroying || !c->m_live) continue;
            c->m_started = true;
            Ref<Component> alive(c);
            Guarded(*c, "OnStart", [c] { c->OnStart(); });
            if (alive && c->m_live) JoinFrameLists(*c);
        }
    }
}

void Engine::RunFixedUpdates() {
    if (m_fixedUpdates.empty()) {
        m_fixedTime = m_time;
        return;
    }
    for (int step = 0; step < kMaxFixedStepsPerFrame && IsDue(m_time, m_fixedTime + m_fixedDelta); ++step) {
        m_fixedTime += m_fixedDelta;
        RunFrameList<&Component::OnFixedUpdate>(m_fixedUpdates, "OnFixedUpdate");
    }
    // Behind by more than the cap: drop the rest instead of catching up over later frames.
    if (m_time - m_fixedTime > m_fixedDelta) m_fixedTime = m_time;
}

void Engine::RunUpdates() {
    RunFrameList<&Component::OnUpdate>(m_updates, "OnUpdate");
}

void Engine::RunLateUpdates() {
    RunFrameList<&Component::OnLateUpdate>(m_lateUpdates, "OnLateUpdate");
}

template <void (Component::*Callback)()>
void Engine::RunFrameList(const std::vector<Component*>& list, const char* phase) {
    // Components that join during the loop are called from the next frame on; the list is read by
    // position because a call may append to it, and a slot is null once its component left.
    // The hottest loop of a frame: the call stays a plain virtual call.
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c) continue;
        try {
            (c->*Callback)();
        } catch (...) {
            // A component that left its slot during the call may be destroyed already.
            LogCallbackFailure(list[i] == c ? c : nullptr, phase);
        }
    }
}

void Engine::RunInvokes() {
    m_invokes.Run(m_time);
}

void Engine::RunDeferredDestroys() {
    while (!m_destroyQueue.empty()) {
        std::vector<ObjectId> queue;
        queue.swap(m_destroyQueue);
        for (ObjectId id : queue)
            if (Object* object = ObjectTable::Instance().Resolve(id)) DestroyImmediate(*object);
    }
}

void Engine::CompactFrameLists() {
    if (m_rootsDirty) {
        m_rootsDirty = false;
        size_t kept = 0;
        for (SceneObject* root : m_roots) {
            if (!root) continue;
            root->m_rootSlot = static_cast<int>(kept);
            m_roots[kept++] = root;
        }
        m_roots.resize(kept);
    }
    if (!m_updatesDirty) return;
    m_updatesDirty = false;
    auto compact = [](std::vector<Component*>& list, int Component::*slot) {
        size_t kept = 0;
        for (Component* c : list) {
            if (!c) continue;
            c->*slot = static_cast<int>(kept);
            list[kept++] = c;
        }
        list.resize(kept);
    };
    compact(m_fixedUpdates, &Component::m_fixedSlot);
    compact(m_updates, &Component::m_updateSlot);
    compact(m_lateUpdates, &Component::m_lateSlot);
}

void Engine::DropFromFrameLists(Component& c) {
    LeaveFrameList(m_fixedUpdates, c.m_fixedSlot);
    LeaveFrameList(m_updates, c.m_updateSlot);
    LeaveFrameList(m_lateUpdates, c.m_lateSlot);
}

void Engine::AddRoot(SceneObject& object) {
    if (object.m_rootSlot >= 0) return;
    object.m_rootSlot = static_cast<int>(m_roots.size());
    m_roots.push_back(&object);
}

void Engine::RemoveRoot(SceneObject& object) {
    if (object.m_rootSlot < 0) return;
    const auto slot = static_cast<size_t>(object.m_rootSlot);
    object.m_rootSlot = -1;
    // The newest root leaves at once (teardown and unloads go newest first); others leave a gap.
    if (slot + 1 == m_roots.size()) {
        m_roots.pop_back();
    } else {
        m_roots[slot] = nullptr;
        m_rootsDirty = true;
    }
}

std::vector<Ref<SceneObject>> Engine::Roots() const {
    std::vector<Ref<SceneObject>> roots;
    roots.reserve(m_roots.size());
    for (SceneObject* root : m_roots)
        if (root && !root->m_destroying) roots.emplace_back(root);
    return roots;
}

// ---- objects and life cycle ------------------------------------------------------------------

Ref<SceneObject> Engine::CreateObject(std::string name, Ref<SceneObject> parent) {
    VELA_ASSERT_MAIN_THREAD();
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* made = object.get();
    ObjectTable::Instance().SetType(made->Id(), TypeOf<SceneObject>());
    made->m_slot = m_objects.size();
    made->m_sceneId = m_scenes->ActiveSceneId();
    m_objects.push_back(std::move(object));
    SceneObject* under = parent.Get();
    if (under && under->m_destroying) under = nullptr;
    if (under) {
        // Straight under the parent: the root list is never touched.
        made->m_transform.m_parent = &under->m_transform;
        made->m_transform.m_underPlacer = under->m_transform.m_underPlacer;
        under->m_transform.m_children.push_back(&made->m_transform);
    } else {
        AddRoot(*made);
    }
    NoteHierarchyChange(*made);
    return Ref<SceneObject>(made);
}

void Engine::Attach(SceneObject& object, std::unique_ptr<Component> component, bool runCallbacks) {
    Component& c = *component;
    c.m_owner = &object;
    object.m_components.push_back(std::move(component));
    NoteHierarchyChange(object);
    if (runCallbacks) CreateComponent(c);
}

void Engine::CreateComponent(Component& c) {
    if (c.m_created || c.m_destroying) return;
    c.m_created = true;
    Ref<Component> alive(&c);
    Guarded(c, "OnCreate", [&c] { c.OnCreate(); });
    if (alive && c.m_enabled && !c.m_live && !c.m_destroying && c.Owner().ActiveInHierarchy())
        EnableComponent(c);
}

void Engine::EnableComponent(Component& c) {
    c.m_live = true;
    NoteHierarchyChange(c.Owner());
    Ref<Component> alive(&c);
    Guarded(c, "OnEnable", [&c] { c.OnEnable(); });
    if (!alive || !c.m_live) return;
    if (c.m_started) {
        JoinFrameLists(c);
    } else if (!c.m_startQueued) {
        c.m_startQueued = true;
        m_startQueue.push_back(c.Id());
    }
}

void Engine::DisableComponent(Component& c) {
    if (!c.m_live) return;
    c.m_live = false;
    NoteHierarchyChange(c.Owner());
    DropFromFrameLists(c);
    Guarded(c, "OnDisable", [&c] { c.OnDisable(); });
}

void Engine::Destroy(Object& object) {
    VELA_ASSERT_MAIN_THREAD();
    m_destroyQueue.push_back(object.Id());
    ObjectTable::Instance().MarkDoomed(object.Id());
}

void Engine::Destroy(Ref<Object> object) {
    if (Object* target = object.Get()) Destroy(*target);
}

void Engine::DestroyImmediate(Ref<Object> object) {
    if (Object* target = object.Get()) DestroyImmediate(*target);
}

void Engine::DestroyImmediate(Object& object) {
    VELA_ASSERT_MAIN_THREAD();
    const TypeInfo* type = object.TypePtr();
    if (!type) return;
    if (type->IsA(TypeOf<SceneObject>()))
        DestroyObjectNow(static_cast<SceneObject&>(object));
    else if (type->IsA(TypeOf<Component>()))
        DestroyComponentNow(static_cast<Component&>(object));
    else if (type->IsA(TypeOf<Asset>()))
        OwnedAssets().Release(static_cast<Asset&>(object));
}

// The part of destroying a component that ends it: out of the frame lists, its tasks and invokes
// stopped, its destruction callback. The caller has disabled it.
void Engine::EndComponent(Component& c) {
    c.m_destroying = true;
    NoteHierarchyChange(c.Owner());
    DropFromFrameLists(c);
    m_tasks.StopAllOf(c.Id());
    m_invokes.CancelAllOf(c.Id());
    NoteObjectEnded(c.Id());
    if (c.m_created) Guarded(c, "OnDestroy", [&c] { c.OnDestroy(); });
}

// The tasks and invokes of a component sit in records scattered over memory, each found through the
// one before; a large destroy waited on memory for most of its ends. Fetched a few components ahead,
// in stages, they are in cache when their turn comes.
void Engine::FetchEndsAhead(const std::vector<Ref<Component>>& components, size_t turn) const {
    const auto fetch = [&](size_t ahead, FetchStage stage) {
        if (turn + ahead >= components.size()) return;
        const ObjectId host = components[turn + ahead].Id();
        m_tasks.FetchAhead(host, stage);
        m_invokes.FetchAhead(host, stage);
    };
    fetch(12, FetchStage::List);
    fetch(6, FetchStage::Items);
    fetch(3, FetchStage::Targets);
    // Ending a component also marks its object: by now the disabling pass has pushed it out of cache.
    if (turn + 3 < components.size())
        if (const Component* c = components[turn + 3].Get()) __builtin_prefetch(c->m_owner);
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.m_destroying) return;
    c.m_destroying = true;
    Ref<Component> alive(&c);
    DisableComponent(c);
    if (!alive) return;
    EndComponent(c);
    if (!alive) return;
    auto& list = c.Owner().m_components;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (found == list.end()) return;
    std::unique_ptr<Component> doomed = std::move(*found);
    list.erase(found);
    NoteHierarchyChange(c.Owner());
}

void Engine::DestroyObjectNow(SceneObject& root) {
    if (root.m_destroying) return;
    std::vector<SceneObject*> subtree;
    std::vector<SceneObject*> stack{&root};
    // Children that a destruction already under way takes (this one began in its callbacks, say a
    // dying child's OnDisable destroying its parent): they leave this subtree before it is freed,
    // so no freed parent stays linked to them.
    std::vector<std::pair<Transform*, Transform*>> takenElsewhere;
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->m_destroying = true;
        NoteObjectEnded(o->Id());
        subtree.push_back(o);
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->Owner().m_destroying)
                takenElsewhere.emplace_back(&o->GetTransform(), *it);
            else
                stack.push_back(&(*it)->Owner());
        }
    }
    // Every component is disabled before any is destroyed.
    std::vector<Ref<Component>> components;
    for (SceneObject* o : subtree)
        for (auto& c : o->m_components) components.emplace_back(c.get());
    for (auto& ref : components)
        if (Component* c = ref.Get()) DisableComponent(*c);
    for (size_t i = 0; i < components.size(); ++i) {
        FetchEndsAhead(components, i);
        Component* c = components[i].Get();
        if (!c || c->m_destroying) continue;
        EndComponent(*c);
    }

    Transform& top = root.GetTransform();
    if (Transform* parent = top.Parent()) {
        parent->DetachChild(&top);
        top.m_parent = nullptr;
    } else {
        RemoveRoot(root);
    }
    for (auto [parent, child] : takenElsewhere) {
        parent->DetachChild(child);
        child->m_parent = nullptr;
    }
    std::vector<std::unique_ptr<SceneObject>> doomed;
    doomed.reserve(subtree.size());
    for (SceneObject* o : subtree) {
        const size_t slot = o->m_slot;
        doomed.push_back(std::move(m_objects[slot]));
        if (slot + 1 != m_objects.size()) {
            m_objects[slot] = std::move(m_objects.back());
            m_objects[slot]->m_slot = slot;
        }
        m_objects.pop_back();
    }
    // Children go before their parents, so no transform outlives the links pointing at it.
    // The hierarchy the subtree left was marked when it was detached.
    while (!doomed.empty()) doomed.pop_back();
    ++m_hierarchyVersion;
    ++m_sceneVersion;
}

void Engine::ActivationChanged(SceneObject& object, bool wasActive) {
    struct Walk {
        Engine& engine;
        void Visit(SceneObject& o, bool wasParentActive, bool isParentActive, bool top) {
            const bool was = top ? wasParentActive : wasParentActive && o.m_activeSelf;
            const bool now = top ? isParentActive : isParentActive && o.m_activeSelf;
            if (was == now) return;
            std::vector<Ref<Component>> components;
            for (auto& c : o.m_components) components.emplace_back(c.get());
            for (auto& ref : components) {
                // A callback may have flipped the object (or an ancestor) back; the nested walk
                // has then settled the rest of this subtree.
                if (o.ActiveInHierarchy() != now) return;
                Component* c = ref.Get();
                if (!c || !c->m_created || c->m_destroying) continue;
                if (now && c->m_enabled && !c->m_live)
                    engine.EnableComponent(*c);
                else if (!now && c->m_live)
                    engine.DisableComponent(*c);
            }
            if (o.ActiveInHierarchy() != now) return;
            // By handle: a callback of one child may destroy a later sibling.
            std::vector<Ref<SceneObject>> children;
            for (Transform* child : o.GetTransform().Children()) children.emplace_back(&child->Owner());
            for (const Ref<SceneObject>& child : children)
                if (SceneObject* alive = child.Get(); alive && !alive->m_destroying)
                    Visit(*alive, was, now, false);
        }
    };
    const bool now = object.ActiveInHierarchy();
    if (wasActive != now) Walk{*this}.Visit(object, wasActive, now, true);
}

void Engine::ParentChanged(SceneObject& object) {
    if (object.GetTransform().Parent() == nullptr)
        AddRoot(object);
    else
        RemoveRoot(object);
}

Ref<SceneObject> Engine::Find(std::string_view nameOrPath) const {
    VELA_ASSERT_MAIN_THREAD();
    if (nameOrPath.starts_with('/'))
        nameOrPath.remove_prefix(1);  // "/UIRoot/Camera": from a root, as without
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view rootName = nameOrPath.substr(0, slash);
        std::string_view rest = nameOrPath.substr(slash + 1);
        for (SceneObject* root : m_roots) {
            if (!root || root->Name() != rootName || root->m_destroying || root->m_building) continue;
            Transform* t = root->GetTransform().FindChild(rest);
            if (t && t->Owner().ActiveInHierarchy()) return t->Owner().Self();
        }
        return {};
    }
    std::vector<SceneObject*> stack;
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it)
        if (*it) stack.push_back(*it);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->m_activeSelf || o->m_destroying || o->m_building) continue;
        if (o->Name() == nameOrPath) return o->Self();
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->Owner());
    }
    return {};
}

void Engine::DontDestroyOnLoad(SceneObject& object) {
    object.GetTransform().Root()->Owner().m_sceneId = kPersistentSceneId;
}

void Engine::DontDestroyOnLoad(Ref<SceneObject> object) {
    if (SceneObject* target = object.Get()) DontDestroyOnLoad(*target);
}

bool Engine::SurvivesSceneLoads(const SceneObject& object) const {
    return object.SceneId() == kPersistentSceneId;
}

}  // namespace Vela::Engine
