#pragma once
// Scenes: loaded by name from the built-in resources of the installed package
// ("scenes/<name>.scene.json") or registered in code. A load is carried out at the end of the
// frame in which it was asked for. A single load destroys every object of the loaded scenes except
// those marked to survive scene loads; an additive load adds the new scene's objects.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace Vela::Engine {

class Engine;
class ObjectTemplate;

enum class LoadSceneMode { Single, Additive };

struct SceneInfo {
    int id = 0;
    std::string name;
};

class SceneManager {
public:
    using LoadedListener = std::function<void(const SceneInfo&, LoadSceneMode)>;

    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // Static forms on the running engine.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static SceneInfo GetActiveScene();

    // A scene made by code; it wins over a file of the same name.
    void Register(std::string name, std::function<void()> build);
    void Register(std::string name, std::shared_ptr<const ObjectTemplate> scene);
    bool Exists(std::string_view name) const;

    // Queues the load; false (with an error logged) when there is no such scene.
    bool Load(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // The returned operation is done once the scene is in place; null when there is no such scene.
    std::shared_ptr<AsyncOperation> LoadAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);

    const SceneInfo& Active() const { return m_active; }
    int ActiveSceneId() const { return m_active.id; }
    const std::vector<SceneInfo>& Loaded() const { return m_loaded; }

    int AddLoadedListener(LoadedListener listener);
    void RemoveLoadedListener(int id);

    // End-of-frame step of the engine.
    void ProcessPending();

private:
    struct Source {
        std::function<void()> build;
        std::shared_ptr<const ObjectTemplate> scene;
    };
    struct Request {
        std::string name;
        LoadSceneMode mode;
        Source source;
        std::shared_ptr<AsyncOperation> operation;
    };
    // The scene's description, from code or from its file; null (error logged) when missing/bad.
    bool Resolve(std::string_view name, Source& out);
    void Perform(const Request& request);

    Engine& m_engine;
    std::map<std::string, Source, std::less<>> m_registered;
    std::vector<Request> m_pending;
    SceneInfo m_active;
    std::vector<SceneInfo> m_loaded;
    int m_nextId = 1;
    std::vector<std::pair<int, LoadedListener>> m_listeners;
    int m_nextListener = 1;
};

}  // namespace Vela::Engine
