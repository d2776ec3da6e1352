// Figures of the engine's tasks and invokes: what tasks that sleep cost per frame, and what the
// tasks and invokes of a hierarchy add to destroying it.
//
// Both compare two states of the same engine, which cannot be switched between by a loop body (one
// engine runs at a time, and a state takes long to build), so the samples are taken here, one of
// each state in turn, rather than by `MeasurePair`.

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "BenchTypes.h"
#include "engine/core/TypeRegistry.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;
using Engine::Task;

// A component without per-frame work: it only hosts tasks and invokes.
class TaskHost : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "BenchTaskHost";
};

const bool kTypes =
    Bench::AddBenchTypes([](Engine::TypeRegistry& registry) { registry.Add<TaskHost, Engine::Component>(); });

constexpr int kSamples = 15;

double NanosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// ---- sleeping tasks ----------------------------------------------------------------------------

Task Sleep() { co_await Engine::Seconds(1e6); }

Task EveryFrame() {
    for (;;) co_await Engine::NextFrame();
}

double NanosecondsPerFrame(Engine::Engine& engine, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) engine.Step();
    return NanosecondsSince(start) / frames;
}

// ---- destroying --------------------------------------------------------------------------------

// One of the waits a task of a game spends its life in.
Task Waiting(int kind) {
    switch (kind % 4) {
        case 0: co_await Engine::Seconds(1e6); break;
        case 1: co_await Engine::RealSeconds(1e6); break;
        case 2:
            for (;;) co_await Engine::NextFrame();
        case 3: co_await Engine::Until([] { return false; }); break;
    }
}

// A root with 99 children of 100 children each: 10 000 objects with one component each, each
// component with one task and one invoke when `withWork`.
Engine::Ref<Engine::SceneObject> BuildHierarchy(Engine::Engine& engine, bool withWork) {
    int made = 0;
    auto make = [&](const std::string& name, Engine::Ref<Engine::SceneObject> parent) {
        Engine::Ref<Engine::SceneObject> object = engine.CreateObject(name, parent);
        TaskHost* host = object->AddComponent<TaskHost>().Get();
        if (withWork) {
            (void)host->StartTask(Waiting(made));
            host->Invoke([] {}, 1e6);
        }
        ++made;
        return object;
    };
    Engine::Ref<Engine::SceneObject> root = make("Root", {});
    for (int i = 0; i < 99; ++i) {
        Engine::Ref<Engine::SceneObject> branch = make("Branch" + std::to_string(i), root);
        for (int j = 0; j < 100; ++j) make("Leaf" + std::to_string(j), branch);
    }
    return root;
}

// Builds the hierarchy, lets a frame put its tasks in their waits, then times destroying it and
// the frame after (in which the schedulers drop what the destroy left for them).
double NanosecondsToDestroy(Engine::Engine& engine, bool withWork) {
    Engine::Ref<Engine::SceneObject> root = BuildHierarchy(engine, withWork);
    engine.Step();
    const auto start = std::chrono::steady_clock::now();
    engine.DestroyImmediate(root);
    engine.Step();
    return NanosecondsSince(start);
}

}  // namespace

// One frame with 1 000 tasks that resume every frame and 100 000 that wait for a moment far off,
// against a frame of the same engine with the 1 000 alone.
VELA_BENCH_FIGURE("engine.tasks_100k_sleeping") {
    constexpr int kRunning = 1'000, kSleeping = 100'000;
    Engine::Engine engine;  // on the virtual clock
    TaskHost* runners = engine.CreateObject("Runners")->AddComponent<TaskHost>().Get();
    TaskHost* sleepers = engine.CreateObject("Sleepers")->AddComponent<TaskHost>().Get();
    for (int i = 0; i < kRunning; ++i) (void)runners->StartTask(EveryFrame());
    engine.StepFrames(2);

    // Frames per sample: about 10 ms of the cheaper state.
    int frames = 1;
    while (NanosecondsPerFrame(engine, frames) * frames < 1e7 && frames < (1 << 20)) frames *= 2;

    std::vector<double> vela, reference;
    for (int sample = 0; sample < kSamples; ++sample) {
        for (int i = 0; i < kSleeping; ++i) (void)sleepers->StartTask(Sleep());
        engine.StepFrames(2);
        vela.push_back(NanosecondsPerFrame(engine, frames));
        sleepers->StopAllTasks();
        engine.StepFrames(2);  // the stopped tasks' heap entries are swept here
        reference.push_back(NanosecondsPerFrame(engine, frames));
    }
    return {.vela = Bench::Detail::Median(vela),
            .reference = Bench::Detail::Median(reference),
            .unit = "ns/frame",
            .target = 1.5};
}

// Destroying (DestroyImmediate and the next frame) a hierarchy of 10 000 objects whose components
// host 10 000 tasks (waiting on game time, real time, the next frame or a condition) and 10 000
// invokes, against destroying the same hierarchy with neither.
VELA_BENCH_FIGURE("engine.destroy_10k_with_tasks") {
    Engine::Engine engine;
    NanosecondsToDestroy(engine, true);  // warm-up
    NanosecondsToDestroy(engine, false);
    std::vector<double> vela, reference;
    for (int sample = 0; sample < kSamples; ++sample) {
        vela.push_back(NanosecondsToDestroy(engine, true));
        reference.push_back(NanosecondsToDestroy(engine, false));
    }
    return {.vela = Bench::Detail::Median(vela),
            .reference = Bench::Detail::Median(reference),
            .unit = "ns/destroy",
            .target = 2};
}
