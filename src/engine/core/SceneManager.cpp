#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/io/FileIO.h"

namespace Vela::Engine {

SceneManager::SceneManager(Engine& engine) : m_engine(engine) { m_loaded.push_back(m_active); }

SceneManager::~SceneManager() = default;

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    return Engine::Instance().Scenes().Load(name, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    return Engine::Instance().Scenes().LoadAsync(name, mode);
}

SceneInfo SceneManager::GetActiveScene() { return Engine::Instance().Scenes().Active(); }

void SceneManager::Register(std::string name, std::function<void()> build) {
    m_registered[std::move(name)] = Source{std::move(build), nullptr};
}

void SceneManager::Register(std::string name, std::shared_ptr<const ObjectTemplate> scene) {
    m_registered[std::move(name)] = Source{nullptr, std::move(scene)};
}

namespace {

// A scene name is a plain file name: nothing that climbs out of the scenes folder.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

static std::filesystem::path SceneFile(std::string_view name) {
    return Application::BuiltinResourcesPath() / "scenes" / (std::string(name) + ".scene.json");
}

bool SceneManager::Exists(std::string_view name) const {
    if (m_registered.count(name) > 0) return true;
    return IsPlainName(name) && std::filesystem::is_regular_file(SceneFile(name));
}

bool SceneManager::Resolve(std::string_view name, Source& out) {
    if (auto found = m_registered.find(name); found != m_registered.end()) {
        out = found->second;
        return true;
    }
    if (!IsPlainName(name)) {
        Log::Error("no scene named \"" + std::string(name) + "\"");
        return false;
    }
    const auto path = SceneFile(name);
    auto text = ReadFile(path);
    if (!text) {
        Log::Error("no scene named \"" + std::string(name) + "\" (" + text.Error() + ")");
        return false;
    }
    std::string error;
    auto scene = ObjectTemplate::Parse(*text, path.string(), error);
    if (!scene) {
        Log::Error("scene \"" + std::string(name) + "\" cannot be loaded: " + error);
        return false;
    }
    out.scene = std::make_shared<ObjectTemplate>(std::move(*scene));
    return true;
}

bool SceneManager::Load(std::string_view name, LoadSceneMode mode) {
    return LoadAsync(name, mode) != nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadAsync(std::string_view name, LoadSceneMode mode) {
    // Read and checked now, so a missing or broken scene fails the call and the frame goes on as it was.
    Source source;
    if (!Resolve(name, source)) return nullptr;
    auto operation = std::make_shared<AsyncOperation>();
    m_pending.push_back({std::string(name), mode, std::move(source), operation});
    return operation;
}

void SceneManager::ProcessPending() {
    while (!m_pending.empty()) {
        std::vector<Request> pending;
        pending.swap(m_pending);
        for (auto& request : pending) Perform(request);
    }
}

void SceneManager::Perform(const Request& request) {
    const Source& source = request.source;
    if (request.mode == LoadSceneMode::Single) {
        std::vector<Ref<SceneObject>> doomed;
        for (SceneObject* root : m_engine.Roots())
            if (root->SceneId() != Engine::kPersistentSceneId) doomed.emplace_back(root);
        // Newest first, as the engine's own teardown does.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            if (SceneObject* root = it->Get()) m_engine.DestroyImmediate(root);
        m_loaded.clear();
    }
    m_active = SceneInfo{m_nextId++, request.name};
    m_loaded.push_back(m_active);
    if (source.build) source.build();
    else if (source.scene) source.scene->Build();
    request.operation->Complete();
    auto listeners = m_listeners;
    for (auto& [id, listener] : listeners) listener(m_active, request.mode);
}

int SceneManager::AddLoadedListener(LoadedListener listener) {
    m_listeners.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

void SceneManager::RemoveLoadedListener(int id) {
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace Vela::Engine
