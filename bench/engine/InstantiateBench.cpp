// What instantiating a template costs, and that it does not grow with the objects already in
// the scene.

#include <string>
#include <vector>

#include "BenchTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;

class Marker : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "BenchMarker";
    int value = 0;
};

const bool kTypes = Bench::AddBenchTypes(
    [](Engine::TypeRegistry& registry) { registry.Add<Marker, Engine::Component>().Field("value", &Marker::value); });

// One root with 999 objects under it, ten to a parent, each with a marker.
std::string ThousandObjects() {
    std::string json = R"({"name": "Root", "children": [)";
    for (int group = 0; group < 111; ++group) {
        if (group) json += ",";
        json += R"({"name": "G)" + std::to_string(group) + R"(", "children": [)";
        for (int i = 0; i < 8; ++i) {
            if (i) json += ",";
            json += R"({"name": "L)" + std::to_string(i) + R"(", "components": [{"type": "BenchMarker", "fields": {"value": 1}}]})";
        }
        json += "]}";
    }
    return json + "]}";
}

}  // namespace

// Instantiating (and destroying again) a 1 000-object template while 100 other roots, each with
// 10 children, are in the scene, against the same with an empty scene.
VELA_BENCH_FIGURE("engine.instantiate_1k_with_100_roots") {
    Engine::Engine engine;
    const auto asset = *Engine::ObjectTemplate::Parse(ThousandObjects(), "thousand");
    auto once = [&] {
        Engine::Ref<Engine::SceneObject> copy = Engine::Instantiate(asset);
        engine.DestroyImmediate(copy);
    };
    std::vector<Engine::Ref<Engine::SceneObject>> others;
    auto fill = [&] {
        for (int i = 0; i < 100; ++i) {
            others.push_back(engine.CreateObject("Other" + std::to_string(i)));
            for (int c = 0; c < 10; ++c) engine.CreateObject("Child", others.back());
        }
    };
    auto clear = [&] {
        for (auto it = others.rbegin(); it != others.rend(); ++it) engine.DestroyImmediate(*it);
        others.clear();
    };
    // Alternating rounds, so both states see the same machine load.
    Bench::MeasureOptions options;
    options.samples = 5;
    std::vector<double> withRoots, empty;
    for (int round = 0; round < 3; ++round) {
        empty.push_back(Bench::Measure(once, options));
        fill();
        withRoots.push_back(Bench::Measure(once, options));
        clear();
    }
    return {.vela = Bench::Detail::Median(withRoots), .reference = Bench::Detail::Median(empty), .unit = "ns/instantiate",
            .target = 1.2};
}
