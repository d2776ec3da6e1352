// An asynchronous load of a big scene: how long it takes next to a synchronous load, and how
// long the longest main-thread frame is next to the per-frame budget for making objects.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "BenchTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;
using Clock = std::chrono::steady_clock;

class Prop : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "BenchProp";
    float height = 0;
    std::string label;
};

const bool kTypes = Bench::AddBenchTypes([](Engine::TypeRegistry& registry) {
    registry.Add<Prop, Engine::Component>().Field("height", &Prop::height).Field("label", &Prop::label);
});

constexpr int kObjects = 5000;
constexpr int kRuns = 9;

// A package folder with scenes/Big.scene.json: 50 roots of 99 children each, every object with a
// prop; removed again when the figure ends.
class BigScenePackage {
public:
    BigScenePackage() {
        m_root = std::filesystem::temp_directory_path() / ("vela-bench-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "resources/scenes");
        std::string json = R"({"objects": [)";
        for (int r = 0; r < kObjects / 100; ++r) {
            if (r) json += ",";
            json += R"({"name": "Root)" + std::to_string(r) + R"(", "components": [{"type": "BenchProp"}], "children": [)";
            for (int c = 0; c < 99; ++c) {
                if (c) json += ",";
                json += R"({"name": "C)" + std::to_string(c) + R"(", "position": [1, 2, 3], "components": [{"type": "BenchProp", "fields": {"height": 2.5, "label": "prop"}}]})";
            }
            json += "]}";
        }
        std::ofstream(m_root / "resources/scenes/Big.scene.json") << json << "]}";
        Engine::Application::SetDataPath(m_root);
    }
    ~BigScenePackage() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

private:
    std::filesystem::path m_root;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr double kFrameSeconds = 0.002;

struct AsyncRun {
    double total = 0;
    double longestFrame = 0;
};

// One load in a running engine; a load after the first replaces the scene before, as a client
// switching scenes does (that unload is part of both figures).
double SyncLoad(Engine::Engine& engine) {
    engine.Assets().ClearCache();  // a first load: the file is read and parsed
    const auto start = Clock::now();
    Engine::SceneManager::LoadScene("Big");
    engine.Step();
    return Seconds(Clock::now() - start);
}

// Frames are paced as a running client paces them (here one every `kFrameSeconds`): between
// frames the main thread waits instead of spinning, so the worker is not slowed by a busy loop
// that no client runs.
AsyncRun AsyncLoad(Engine::Engine& engine) {
    engine.Assets().ClearCache();
    AsyncRun run;
    const auto start = Clock::now();
    auto load = Engine::SceneManager::LoadSceneAsync("Big");
    auto nextFrame = start;
    while (load && !load->IsDone()) {
        std::this_thread::sleep_until(nextFrame);
        const auto frameStart = Clock::now();
        nextFrame = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
        engine.Step();
        run.longestFrame = std::max(run.longestFrame, Seconds(Clock::now() - frameStart));
    }
    run.total = Seconds(Clock::now() - start);
    return run;
}

template <class Value>
double MedianOf(std::vector<Value> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr double kBudget = 0.004;

}  // namespace

// Total time of an asynchronous load of a 5 000-object scene, frames paced at 500 a second,
// against a synchronous load of it.
VELA_BENCH_FIGURE("engine.scene_load_async_5k_total") {
    BigScenePackage package;
    std::vector<double> sync, async;
    Engine::Engine engine;
    engine.Assets().Budget().seconds = kBudget;
    SyncLoad(engine);   // warm-up
    AsyncLoad(engine);  // warm-up, which also starts the worker pool
    // In turn, so both see the same machine load.
    for (int i = 0; i < kRuns; ++i) {
        sync.push_back(SyncLoad(engine));
        async.push_back(AsyncLoad(engine).total);
    }
    return {.vela = MedianOf(async) * 1e3, .reference = MedianOf(sync) * 1e3, .unit = "ms/load", .target = 1.3};
}

// The longest main-thread frame during that load, against the per-frame budget for making objects.
// The frame that runs every creation callback of the scene at once is the long one.
VELA_BENCH_FIGURE("engine.scene_load_async_5k_longest_frame") {
    BigScenePackage package;
    std::vector<double> longest;
    Engine::Engine engine;
    engine.Assets().Budget().seconds = kBudget;
    AsyncLoad(engine);  // warm-up
    for (int i = 0; i < kRuns; ++i) longest.push_back(AsyncLoad(engine).longestFrame);
    return {.vela = MedianOf(longest) * 1e3, .reference = kBudget * 1e3, .unit = "ms/frame", .target = 2};
}
