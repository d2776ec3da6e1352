#pragma once
// Scenes: registered in code, or scene files "scenes/<name>.scene.json" in the engine's asset
// sources (the installed package's resources first of all). A single load destroys every object of
// the loaded scenes except those marked to survive scene loads; an additive load adds the new
// scene's objects.
//
// `Load` reads the scene at once (a missing or broken scene fails the call) and puts it in place at
// the end of the frame. `LoadAsync` reads and parses on a worker and makes the objects at the ends
// of the following frames under the assets' per-frame budget, so a big scene spreads over several
// frames; its operation's progress goes from 0 to 1 and it completes once the scene is in place.
// Loads complete in the order they were asked for.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AssetOperations.h"
#include "engine/core/Object.h"

namespace Vela::Engine {

class Engine;
class ObjectTemplate;
class TemplateBuild;
struct TemplateParse;

enum class LoadSceneMode { Single, Additive };

struct SceneInfo {
    int id = 0;
    std::string name;
};

// A scene load as an engine operation.
class SceneLoad final : public AssetOperation {
public:
    // The scene once it is in place.
    const SceneInfo& Scene() const { return m_scene; }

private:
    friend class SceneManager;
    SceneInfo m_scene;
};

class SceneManager {
public:
    using LoadedListener = std::function<void(const SceneInfo&, LoadSceneMode)>;

    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // Static forms on the running engine.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name,
                                                     LoadSceneMode mode = LoadSceneMode::Single);
    static SceneInfo GetActiveScene();

    // The asset path of a scene's file.
    static std::string ScenePath(std::string_view name);

    // A scene made by code; it wins over a file of the same name.
    void Register(std::string name, std::function<void()> build);
    void Register(std::string name, std::shared_ptr<const ObjectTemplate> scene);
    bool Exists(std::string_view name) const;

    // Queues the load; false (with an error logged) when there is no such scene or it is broken.
    bool Load(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Null (error logged) when there is no such scene; a scene whose file turns out broken fails
    // the operation (error logged). A destroyed `owner` cancels the load and what it made.
    std::shared_ptr<SceneLoad> LoadAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single,
                                         Ref<Object> owner = {});

    // Destroys the objects of the loaded scene `name` (the newest of that name) at the end of the
    // frame and forgets the scene; the operation completes then. Null (error logged) when no
    // loaded scene has that name, or it is the only one loaded.
    std::shared_ptr<AsyncOperation> UnloadAsync(std::string_view name);

    const SceneInfo& Active() const { return m_active; }
    int ActiveSceneId() const { return m_active.id; }
    const std::vector<SceneInfo>& Loaded() const { return m_loaded; }
    size_t PendingLoads() const { return m_pending.size(); }

    int AddLoadedListener(LoadedListener listener);
    void RemoveLoadedListener(int id);

    // End-of-frame step of the engine.
    void ProcessPending();
    void ProcessUnloads();
    // Cancels every load in flight (engine shutdown).
    void CancelPending();

private:
    struct Unload {
        int sceneId = 0;
        std::shared_ptr<AsyncOperation> operation;
    };
    std::vector<Unload> m_unloads;

    struct Source {
        std::function<void()> build;
        std::shared_ptr<const ObjectTemplate> scene;
    };
    struct Request {
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        Source source;
        std::shared_ptr<TemplateParse> parse;            // set while the file is read
        std::unique_ptr<TemplateBuild> build;            // set while the objects are made
        bool wholeFrame = false;                         // made in one go (`Load`)
        bool started = false;
        std::shared_ptr<SceneLoad> operation;
        ObjectId owner;
        bool hasOwner = false;
    };
    // Checks the name and finds the scene; false (error logged) when there is none.
    bool Find(std::string_view name, Source& registered, bool& fromFile) const;
    // Advances the first request; true once it is finished (completed, failed or cancelled).
    bool Advance(Request& request);
    void Start(Request& request);
    void Finish(Request& request);

    Engine& m_engine;
    std::map<std::string, Source, std::less<>> m_registered;
    std::vector<std::unique_ptr<Request>> m_pending;
    SceneInfo m_active;
    std::vector<SceneInfo> m_loaded;
    int m_nextId = 1;
    std::vector<std::pair<int, LoadedListener>> m_listeners;
    int m_nextListener = 1;
};

}  // namespace Vela::Engine
