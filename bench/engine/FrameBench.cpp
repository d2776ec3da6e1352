// Figures of the engine's frame: what one Engine::Frame() costs per component with per-frame work.

#include <string>
#include <vector>

#include "BenchTypes.h"
#include "engine/VirtualCallLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;

// A component whose per-frame method does nothing: all that is left is the engine's own cost.
class EmptyUpdate : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "EmptyUpdate";
    void OnUpdate() override {}
};

const bool kTypes =
    Bench::AddBenchTypes([](Engine::TypeRegistry& registry) { registry.Add<EmptyUpdate, Engine::Component>().Updates(); });

constexpr int kObjectCount = 10'000;

}  // namespace

// One frame of 10 000 objects with one EmptyUpdate each, against a plain loop of virtual OnUpdate
// calls over the same component objects (same memory, same order as the engine's update list).
VELA_BENCH_FIGURE("engine.frame_10k_empty_updates") {
    Engine::Engine engine;  // on the virtual clock
    std::vector<Engine::Component*> components;
    components.reserve(kObjectCount);
    for (int i = 0; i < kObjectCount; ++i) {
        Engine::Ref<Engine::SceneObject> object = engine.CreateObject("Empty" + std::to_string(i));
        components.push_back(object->AddComponent<EmptyUpdate>().Get());
    }
    // The first frame runs the start calls; from then on every frame is the same.
    engine.StepFrames(2);

    const auto timing = Bench::MeasurePair([&] { engine.Step(); }, [&] { Bench::CallOnUpdate(components); });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/frame", .target = 2};
}
