// What the UI costs: a ray cast over many graphics, and laying out a long list after one change.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;
using Engine::Ref;

Ref<Engine::RectTransform> Box(Ref<Engine::SceneObject> parent, glm::vec2 at, glm::vec2 size) {
    Ref<Engine::SceneObject> object = Engine::SceneObject::Create("Box", parent);
    Ref<Engine::RectTransform> rect = object->AddComponent<Engine::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetAnchoredPosition(at);
    rect->SetSizeDelta(size);
    return rect;
}

struct WorldBox {
    glm::vec2 min, max;
    int order, depth;
};

}  // namespace

// One ray cast through the event system over 20 canvases of 250 graphics each, against a plain
// loop that tests the same 5 000 world rectangles and sorts the hits the same way.
VELA_BENCH_FIGURE("ui.raycast_5k_graphics_20_canvases") {
    Engine::Engine engine;
    Engine::Screen::SetSize(1280, 720);
    Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    std::vector<WorldBox> boxes;
    for (int c = 0; c < 20; ++c) {
        Ref<Engine::SceneObject> canvas = Engine::SceneObject::Create("Canvas" + std::to_string(c));
        canvas->AddComponent<Engine::Canvas>()->sortingOrder = c;
        canvas->AddComponent<Engine::GraphicRaycaster>();
        for (int i = 0; i < 250; ++i) {
            const glm::vec2 at{float((i % 25) * 50 + c), float((i / 25) * 70 + c)};
            Box(canvas, at, {60, 60})->Owner().AddComponent<Engine::ColorRect>();
            boxes.push_back({at, at + glm::vec2(60), c, i});
        }
    }
    engine.StepFrames(2);
    Engine::EventSystem& events = *Engine::EventSystem::Current();
    const glm::vec2 point{640, 360};
    std::vector<const WorldBox*> hits;
    const auto timing = Bench::MeasurePair(
        [&] { benchmark::DoNotOptimize(events.RaycastAll(point)); },
        [&] {
            hits.clear();
            for (const WorldBox& box : boxes)
                if (point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y && point.y <= box.max.y) hits.push_back(&box);
            std::stable_sort(hits.begin(), hits.end(), [](const WorldBox* a, const WorldBox* b) {
                return a->order != b->order ? a->order > b->order : a->depth > b->depth;
            });
            benchmark::DoNotOptimize(hits.data());
        });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/raycast", .target = 2};
}

namespace {

// A 1 000-item column in a scroll view's content; item heights from layout elements.
struct ListScene {
    Engine::Engine engine;
    std::vector<Ref<Engine::LayoutElement>> items;
    ListScene() {
        Engine::Screen::SetSize(1280, 720);
        Ref<Engine::SceneObject> canvas = Engine::SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        Ref<Engine::RectTransform> content = Box(canvas, {0, 0}, {400, 0});
        auto column = content->Owner().AddComponent<Engine::VerticalLayoutGroup>();
        column->spacing = 2;
        column->childForceExpandHeight = false;
        content->Owner().AddComponent<Engine::ContentSizeFitter>()->verticalFit = Engine::FitMode::PreferredSize;
        for (int i = 0; i < 1000; ++i) {
            Ref<Engine::LayoutElement> element = Box(content->OwnerRef(), {0, 0}, {100, 10})->Owner().AddComponent<Engine::LayoutElement>();
            element->preferredHeight = float(20 + i % 7);
            items.push_back(element);
        }
        engine.StepFrames(2);
    }
    void ChangeOne(int round) {
        items[500]->preferredHeight = float(20 + round % 5);
        items[500]->Owner().GetComponent<Engine::RectTransform>()->MarkDirty();
        engine.Ui().Layout();
    }
};

}  // namespace

// Laying out the list after one item's height changed, against computing the 1 000 positions in a
// plain loop.
VELA_BENCH_FIGURE("ui.layout_1k_list_one_change") {
    ListScene scene;
    std::vector<float> heights(1000), positions(1000);
    for (int i = 0; i < 1000; ++i) heights[i] = float(20 + i % 7);
    int round = 0;
    const auto timing = Bench::MeasurePair([&] { scene.ChangeOne(++round); },
                                           [&] {
                                               heights[500] = float(20 + ++round % 5);
                                               float y = 0;
                                               for (int i = 0; i < 1000; ++i) {
                                                   positions[i] = y;
                                                   y += heights[i] + 2;
                                               }
                                               benchmark::DoNotOptimize(positions.data());
                                           });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/layout", .target = 3};
}

// The layout phase of a frame in which nothing changed, against the layout after one change: a
// frame without changes lays out nothing.
VELA_BENCH_FIGURE("ui.layout_frame_without_change") {
    ListScene scene;
    int round = 0;
    const auto timing =
        Bench::MeasurePair([&] { scene.engine.Ui().Layout(); }, [&] { scene.ChangeOne(++round); });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/layout phase", .target = 0.05};
}
