/*
 * Queues scene loads and unloads by name and carries them out later, when ProcessPending and
 * ProcessUnloads are called. A load looks its source up first among the registered scenes, then
 * among the scene files, and becomes a Request. Advance moves the request at the head of the queue
 * through parsing, Start and the stepwise build, and Finish then completes, fails or cancels its
 * operation. The list of loaded scenes and the active scene change only in Start and
 * ProcessUnloads once the manager is constructed.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TemplateSource.h"

namespace Vela::Engine {
namespace {

// A scene name is a plain file name: no separator, NUL or drive ("C:x"), not "." or "..", so
// nothing climbs out of the scenes folder.
bool IsSceneName(std::string_view name) {
    // The length is given because the set itself contains a NUL, where a plain C string would end.
    constexpr std::string_view kNotInName("/\\\0", 3);
    if (name.empty() || name == "." || name == "..") return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    return name.find_first_of(kNotInName) == std::string_view::npos;
}

// Share of a load's progress that reading and parsing take; making the objects is the rest.
constexpr float kReadShare = 0.3f;

}  // namespace

SceneManager::SceneManager(Engine& engine) : m_engine(engine) {
    // The initial active scene counts as loaded, so it is included when UnloadAsync checks for the
    // last scene.
    m_loaded.push_back(m_active);
}

SceneManager::~SceneManager() {
    CancelPending();
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    return Engine::Instance().Scenes().Load(name, mode);
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    return Engine::Instance().Scenes().LoadAsync(name, mode);
}

SceneInfo SceneManager::GetActiveScene() {
    return Engine::Instance().Scenes().Active();
}

std::string SceneManager::ScenePath(std::string_view name) {
    return "scenes/" + std::string(name) + ".scene.json";
}

void SceneManager::Register(std::string name, std::function<void()> build) {
    // Registering a name again replaces its source; requests already queued hold their own copy
    // and are unaffected.
    m_registered[std::move(name)] = Source{std::move(build), nullptr};
}

void SceneManager::Register(std::string name, std::shared_ptr<const ObjectTemplate> scene) {
    m_registered[std::move(name)] = Source{nullptr, std::move(scene)};
}

bool SceneManager::Exists(std::string_view name) const {
    // Registered names skip the file name check, since they never become a path.
    if (m_registered.count(name) > 0) return true;
    return IsSceneName(name) && m_engine.Templates().TemplateExists(ScenePath(name));
}

// For a file, `registered` is left untouched and the caller must supply the scene: Load reads it
// at once, LoadAsync starts a background parse.
bool SceneManager::Find(std::string_view name, Source& registered, bool& fromFile) const {
    if (auto found = m_registered.find(name); found != m_registered.end()) {
        registered = found->second;
        fromFile = false;
        return true;
    }
    if (IsSceneName(name) && m_engine.Templates().TemplateExists(ScenePath(name))) {
        fromFile = true;
        return true;
    }
    Log::Error("no scene named " + QuotedForLog(name));
    return false;
}

bool SceneManager::Load(std::string_view name, LoadSceneMode mode) {
    VELA_ASSERT_MAIN_THREAD();
    auto request = std::make_unique<Request>();
    bool fromFile = false;
    if (!Find(name, request->source, fromFile)) return false;
    if (fromFile) {
        // Read and checked now, so a broken scene fails the call and the frame goes on as it was.
        auto scene = m_engine.Templates().ReadTemplate(ScenePath(name));
        if (!scene) {
            Log::Error("scene " + QuotedForLog(name) + " cannot be loaded: " + scene.Error());
            return false;
        }
        request->source.scene = *scene;
    }
    request->name = std::string(name);
    request->mode = mode;
    request->wholeFrame = true;
    // Nobody receives this operation, but Advance and Finish report to it without checking for
    // null.
    request->operation = std::make_shared<SceneLoad>();
    m_pending.push_back(std::move(request));
    return true;
}

std::shared_ptr<SceneLoad> SceneManager::LoadAsync(std::string_view name, LoadSceneMode mode,
                                                   Ref<Object> owner) {
    VELA_ASSERT_MAIN_THREAD();
    auto request = std::make_unique<Request>();
    bool fromFile = false;
    // Null means only that no such scene was found; a file that fails to parse is reported later
    // through the operation.
    if (!Find(name, request->source, fromFile)) return nullptr;
    if (fromFile) request->parse = m_engine.Templates().ParseTemplateInBackground(ScenePath(name));
    request->name = std::string(name);
    request->mode = mode;
    request->operation = std::make_shared<SceneLoad>();
    request->owner = owner.Id();
    // Kept apart from the id so that a request made without an owner is not taken for one whose
    // owner has been destroyed.
    request->hasOwner = static_cast<bool>(owner);
    auto operation = request->operation;
    m_pending.push_back(std::move(request));
    return operation;
}

void SceneManager::ProcessPending() {
    // Requests finish in order; a request whose objects are not all made yet waits for the next
    // frame and holds back those after it. A finished request leaves the queue before its
    // callbacks run, so they may ask for the next load.
    while (!m_pending.empty()) {
        // This refers to the Request on the heap, not to the queue's slot, so it stays valid when
        // a build function run by Advance queues another load and the vector grows.
        Request& head = *m_pending.front();
        if (!Advance(head)) break;
        std::unique_ptr<Request> done = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        Finish(*done);
    }
    for (auto& request : m_pending) {
        if (request->started || !request->parse) continue;
        // A parse that is half done shows as 0.5 * 0.3 = 0.15. Relaxed order is enough because no
        // other data is read on the strength of this number.
        request->operation->SetProgress(request->parse->progress.load(std::memory_order_relaxed) *
                                        kReadShare);
    }
}

// True means the request is ready for Finish, whether it succeeded, failed or lost its owner;
// false means try again on the next call.
bool SceneManager::Advance(Request& request) {
    if (request.hasOwner && !ObjectTable::Instance().Resolve(request.owner))
        return true;  // cancelled in Finish
    if (request.parse) {
        // The result may be read only after `done` is seen as true; acquire makes visible what was
        // written before a releasing store to it.
        if (!request.parse->done.load(std::memory_order_acquire)) return false;
        if (!request.parse->result) return true;  // failed in Finish
        m_engine.Templates().KeepParsedTemplate(*request.parse);
        request.source.scene = *request.parse->result;
        // Dropping the parse marks this stage as passed: later calls skip it, and Finish takes a
        // parse that is still present for a failed one.
        request.parse.reset();
    }
    // Reached only once the scene has parsed, so a broken file does not cost a Single load the
    // scenes already there.
    if (!request.started) Start(request);
    // A registered build function has already run whole inside Start, so no steps remain.
    if (!request.build) return true;
    const bool done = request.wholeFrame ? request.build->Step(SIZE_MAX)
                                         : m_engine.Templates().BuildWithinBudget(*request.build);
    // With half the objects' work done this gives 0.3 + 0.7 * 0.5 = 0.65.
    request.operation->SetProgress(kReadShare + (1.0f - kReadShare) * request.build->Progress());
    return done;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadAsync(std::string_view name) {
    // The search runs from the back, so of several loaded scenes with the same name the newest is
    // chosen.
    auto scene =
        std::find_if(m_loaded.rbegin(), m_loaded.rend(), [&](const SceneInfo& s) { return s.name == name; });
    if (scene == m_loaded.rend()) {
        Log::Error("scene " + QuotedForLog(name) + " cannot be unloaded: it is not loaded");
        return nullptr;
    }
    if (m_loaded.size() == 1) {
        Log::Error("scene " + QuotedForLog(name) + " cannot be unloaded: it is the only scene loaded");
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>();
    // Queued by id, because a name may stand for several loaded scenes.
    m_unloads.push_back(Unload{scene->id, operation});
    return operation;
}

void SceneManager::ProcessUnloads() {
    // The list is taken over first, so an unload requested while objects are being destroyed waits
    // for the next call and does not disturb this loop.
    std::vector<Unload> unloads = std::move(m_unloads);
    m_unloads.clear();
    for (Unload& unload : unloads) {
        // Roots are gathered before any is destroyed, and each is looked up again below because
        // destroying one may have taken another with it.
        std::vector<Ref<SceneObject>> doomed;
        for (const Ref<SceneObject>& root : m_engine.Roots())
            if (root->SceneId() == unload.sceneId) doomed.push_back(root);
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            if (SceneObject* root = it->Get()) m_engine.DestroyImmediate(*root);
        std::erase_if(m_loaded, [&](const SceneInfo& s) { return s.id == unload.sceneId; });
        // If Menu, Level and Hud are loaded in that order and the active Hud goes, Level becomes
        // active; unloading Level instead leaves Hud active.
        if (m_active.id == unload.sceneId && !m_loaded.empty()) m_active = m_loaded.back();
        unload.operation->Complete();
    }
}

void SceneManager::Start(Request& request) {
    // Set so that the teardown and the new scene entry happen once, however many frames the build
    // takes.
    request.started = true;
    if (request.mode == LoadSceneMode::Single) {
        std::vector<Ref<SceneObject>> doomed;
        for (const Ref<SceneObject>& root : m_engine.Roots())
            if (root->SceneId() != Engine::kPersistentSceneId) doomed.push_back(root);
        // Newest first, as the engine's own teardown does.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            if (SceneObject* root = it->Get()) m_engine.DestroyImmediate(*root);
        m_loaded.clear();
    }
    // Set before any object is made, so a build function already sees the new scene as active. An
    // additive load takes over as the active scene too, and a fresh id separates repeated loads of
    // one name.
    m_active = SceneInfo{m_nextId++, request.name};
    m_loaded.push_back(m_active);
    request.operation->m_scene = m_active;
    if (request.source.build)
        request.source.build();
    else if (request.source.scene)
        request.build = std::make_unique<TemplateBuild>(request.source.scene);
}

void SceneManager::Finish(Request& request) {
    // Tested again because Advance returns the same true for a lost owner as for success. The
    // objects made so far are destroyed and the worker's parse is flagged as unwanted.
    if (request.hasOwner && !ObjectTable::Instance().Resolve(request.owner)) {
        if (request.parse) request.parse->cancelled = true;
        if (request.build) request.build->Cancel();
        request.operation->Cancel();
        return;
    }
    if (request.parse && !request.parse->result) {
        const std::string error =
            "scene \"" + request.name + "\" cannot be loaded: " + request.parse->result.Error();
        Log::Error(error);
        request.operation->Fail(error);
        return;
    }
    request.operation->Complete();
    // Iterates over a copy so listeners may add or remove listeners; one removed during the round
    // is still called in it.
    auto listeners = m_listeners;
    for (auto& [id, listener] : listeners) listener(request.operation->Scene(), request.mode);
}

void SceneManager::CancelPending() {
    // Emptying the queue first keeps the loop on a private list, whatever the cancellations set
    // off.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& request : pending) {
        if (request->parse) request->parse->cancelled = true;
        if (request->build) request->build->Cancel();
        if (!request->operation->IsDone()) request->operation->Cancel();
    }
}

int SceneManager::AddLoadedListener(LoadedListener listener) {
    m_listeners.emplace_back(m_nextListener, std::move(listener));
    // Returns the id just stored and then advances, so ids are not reused after a removal.
    return m_nextListener++;
}

void SceneManager::RemoveLoadedListener(int id) {
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace Vela::Engine
