#pragma once
// The engine: owns every scene object, runs frames in fixed phases and keeps time.
//
// `Frame()` runs: main-thread queue → first-frame calls → fixed updates → updates → timed invokes →
// tweens → web requests → task resumption → asynchronous loads → after-update calls → visibility to
// cameras → UI layout → end of frame
// (end-of-frame waits, deferred destroys, scene switches) → end of frame of the subsystems (settings
// written, input cleared). One engine exists at a time, on the thread that made it; framework code
// reaches it through `Engine::Instance()`.
//
// The core runs the phases of its own (objects, components, tasks, invokes, scenes) and an ordered
// list of subsystems behind `Subsystem` (assets, rendering, UI, tweens, web requests, settings). The
// engine's assembly, installed before the first engine starts (`RegisterEngineTypes`), makes and
// registers them while the engine is made and says which phases each joins.

#include <cstdint>
#include <functional>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/InvokeScheduler.h"
#include "engine/core/MainThread.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Object.h"
#include "engine/core/Subsystem.h"
#include "engine/core/TaskScheduler.h"

namespace Vela::Engine {

class AssetObjects;
class AssetStore;
class Component;
class TemplateSource;
class RenderWorld;
class SceneObject;
class UiSystem;
class WorkerPool;
class SceneManager;
class Transform;
class TweenRunner;
class WebRequests;

// The typed parts of the subsystems that the engine's accessors hand out; the assembly fills them.
struct EngineParts {
    AssetStore* assets = nullptr;
    AssetObjects* assetObjects = nullptr;  // owner of every loaded asset
    TemplateSource* templates = nullptr;   // where scene files are read
    UiSystem* ui = nullptr;
    RenderWorld* render = nullptr;
    TweenRunner* tweens = nullptr;
    WebRequests* web = nullptr;
};

class Engine {
public:
    // Runs on the given clock; tests pass nothing and get a virtual clock.
    explicit Engine(std::unique_ptr<Clock> clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Instance();
    static Engine* Current();

    // One frame of all phases at the clock's current time.
    void Frame();
    // Test helpers on the virtual clock: advance it, then run a frame (or `frames` frames).
    void Step(double seconds = 1.0 / 60.0);
    void StepFrames(int frames, double secondsEach = 1.0 / 60.0);
    // Waits on the clock until the next frame is due at the target frame rate (program loop).
    void WaitForNextFrame();

    Clock& GetClock() { return *m_clock; }
    // The virtual clock, or null when the engine runs on real time.
    VirtualClock* GetVirtualClock() { return dynamic_cast<VirtualClock*>(m_clock.get()); }

    // Time of the current frame.
    std::uint64_t FrameCount() const { return m_frameCount; }
    double Time() const { return m_time; }            // game time, scaled
    double DeltaTime() const { return m_deltaTime; }  // game time of the last frame
    double UnscaledDeltaTime() const { return m_unscaledDelta; }
    double RealTimeSinceStartup() const { return m_clock->Now(); }

    // Grows whenever the scene changes shape or place: an object moved, re-parented, activated or
    // deactivated, a component added, enabled, disabled or removed, a rectangle changed. Caches of
    // derived data (the UI's ray-cast lists) compare it instead of watching every object.
    std::uint64_t SceneVersion() const { return m_sceneVersion; }
    // A change that may touch any hierarchy.
    void NoteSceneChange() { m_everywhereVersion = ++m_sceneVersion; }
    // A change in `where`'s hierarchy: its root keeps the version, so a cache of one hierarchy (a
    // canvas's hit list) is rebuilt only when that hierarchy changed.
    void NoteSceneChange(const SceneObject& where);
    // The scene version of the last change in `root`'s hierarchy (or anywhere).
    std::uint64_t TreeVersion(const SceneObject& root) const;
    // Grows whenever the object tree or a component list changes: an object created, destroyed,
    // re-parented, activated or deactivated, a component added, enabled, disabled or destroyed —
    // not when anything moves. Caches that hold pointers into the tree (the layout's plans) are
    // valid while it stands still. A change here is a scene change too.
    std::uint64_t HierarchyVersion() const { return m_hierarchyVersion; }
    void NoteHierarchyChange() {
        ++m_hierarchyVersion;
        NoteSceneChange();
    }
    void NoteHierarchyChange(const SceneObject& where) {
        ++m_hierarchyVersion;
        NoteSceneChange(where);
    }
    double TimeScale() const { return m_timeScale; }
    void SetTimeScale(double scale) { m_timeScale = scale < 0 ? 0 : scale; }
    // Longest frame step that game time takes (a long stall does not jump game time ahead).
    double MaximumDeltaTime() const { return m_maxDelta; }
    void SetMaximumDeltaTime(double seconds) { m_maxDelta = seconds; }
    // Game-time step of the fixed updates; a frame runs as many as the game time it covers holds
    // (at most `kMaxFixedStepsPerFrame`, so a stall does not snowball).
    double FixedDeltaTime() const { return m_fixedDelta; }
    void SetFixedDeltaTime(double seconds) { m_fixedDelta = seconds > 0 ? seconds : m_fixedDelta; }
    static constexpr int kMaxFixedStepsPerFrame = 8;

    // Objects.
    Ref<SceneObject> CreateObject(std::string name, Ref<SceneObject> parent = {});
    // Destroys at the end of the frame (a scene object with its children and components).
    void Destroy(Object& object);
    void Destroy(Ref<Object> object);
    void DestroyImmediate(Object& object);
    void DestroyImmediate(Ref<Object> object);
    Ref<SceneObject> Find(std::string_view nameOrPath) const;
    // Root objects of every loaded scene, in creation order.
    std::vector<Ref<SceneObject>> Roots() const;
    size_t ObjectCount() const { return m_objects.size(); }
    // Keeps the object's root (and so the object) when a scene is replaced.
    void DontDestroyOnLoad(SceneObject& object);
    void DontDestroyOnLoad(Ref<SceneObject> object);
    bool SurvivesSceneLoads(const SceneObject& object) const;

    SceneManager& Scenes() { return *m_scenes; }
    AssetStore& Assets() { return *m_parts.assets; }
    AssetObjects& OwnedAssets() { return *m_parts.assetObjects; }
    TemplateSource& Templates() { return *m_parts.templates; }
    UiSystem& Ui() { return *m_parts.ui; }
    // Cameras and renderers: visibility and static batches.
    RenderWorld& Rendering() { return *m_parts.render; }
    // The background threads of asynchronous loads, started on first use.
    WorkerPool& Workers();
    // Threads of the worker pool (at least one); takes effect when the pool starts.
    void SetWorkerThreads(unsigned threads) { m_workerThreads = threads == 0 ? 1 : threads; }
    // The web requests polled every frame (WebRequests.h).
    WebRequests& Web() { return *m_parts.web; }
    TaskScheduler& Tasks() { return m_tasks; }
    InvokeScheduler& Invokes() { return m_invokes; }
    TweenRunner& Tweening() { return *m_parts.tweens; }
    MainThreadQueue& MainQueue() { return *m_mainQueue; }
    // Shared with threads that may outlive the engine.
    std::shared_ptr<MainThreadQueue> MainQueueHandle() const { return m_mainQueue; }
    // Time of the engine's clock that running main-thread jobs may take per frame before the rest
    // waits for the next frame (at least one job runs per frame); <= 0: no limit.
    double MainQueueBudget() const { return m_mainQueueBudget; }
    void SetMainQueueBudget(double seconds) { m_mainQueueBudget = seconds; }

    static constexpr int kPersistentSceneId = -1;

    // The assembly: called by every engine while it is made, after the core is in place, to
    // register the subsystems. Installed once, before the first engine starts.
    using Assembly = void (*)(Engine&);
    static void InstallAssembly(Assembly assembly);
    // For the assembly: the next subsystem in order, and the phases and teardown stage it has.
    void AddSubsystem(std::unique_ptr<Subsystem> subsystem, SubsystemRole role);
    void SetParts(const EngineParts& parts) { m_parts = parts; }

private:
    friend class Component;
    friend class SceneObject;
    friend class SceneManager;
    friend class ObjectTemplate;
    friend class TemplateBuild;

    // Life cycle.
    void Attach(SceneObject& object, std::unique_ptr<Component> component, bool runCallbacks);
    void CreateComponent(Component& c);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void DestroyComponentNow(Component& c);
    void DestroyObjectNow(SceneObject& object);
    void ActivationChanged(SceneObject& object, bool wasActive);
    void ParentChanged(SceneObject& object);
    void EndComponent(Component& c);
    void FetchEndsAhead(const std::vector<Ref<Component>>& components, size_t turn) const;
    void JoinFrameLists(Component& c);
    void LeaveFrameList(std::vector<Component*>& list, int& slot);
    void DropFromFrameLists(Component& c);
    void AddRoot(SceneObject& object);
    void RemoveRoot(SceneObject& object);

    void RunStarts();
    void RunFixedUpdates();
    void RunUpdates();
    void RunLateUpdates();
    template <void (Component::*Callback)()>
    void RunFrameList(const std::vector<Component*>& list, const char* phase);
    void RunInvokes();
    void RunDeferredDestroys();
    void RunPhase(FramePhase phase);
    void NoteObjectEnded(ObjectId id);
    void DestroySubsystems(TeardownStage stage);
    void CompactFrameLists();
    template <class Fn>
    void Guarded(Component& c, const char* phase, Fn&& fn);

    std::unique_ptr<Clock> m_clock;
    std::shared_ptr<MainThreadQueue> m_mainQueue;
    double m_mainQueueBudget = 0.004;
    TaskScheduler m_tasks;
    InvokeScheduler m_invokes;
    std::unique_ptr<SceneManager> m_scenes;
    std::unique_ptr<WorkerPool> m_workers;
    struct Registered {
        std::unique_ptr<Subsystem> subsystem;
        SubsystemRole role;
    };
    std::vector<Registered> m_subsystems;  // registration order
    std::array<std::vector<Subsystem*>, kFramePhaseCount> m_phaseLists;
    std::vector<Subsystem*> m_endWatchers;
    EngineParts m_parts;
    unsigned m_workerThreads = 2;

    std::vector<std::unique_ptr<SceneObject>> m_objects;
    std::vector<SceneObject*> m_roots;  // null where a root left; compacted at the end of the frame
    bool m_rootsDirty = false;
    std::vector<ObjectId> m_startQueue;
    std::vector<Component*> m_fixedUpdates;
    std::vector<Component*> m_updates;
    std::vector<Component*> m_lateUpdates;
    bool m_updatesDirty = false;
    std::vector<ObjectId> m_destroyQueue;

    std::uint64_t m_frameCount = 0;
    std::uint64_t m_sceneVersion = 0;
    std::uint64_t m_everywhereVersion = 0;
    std::uint64_t m_hierarchyVersion = 0;
    double m_time = 0, m_deltaTime = 0, m_unscaledDelta = 0, m_lastRealTime = 0;
    double m_timeScale = 1, m_maxDelta = 1.0 / 3.0;
    double m_fixedDelta = 0.02, m_fixedTime = 0;
    double m_nextFrameDue = 0;
};

}  // namespace Vela::Engine
