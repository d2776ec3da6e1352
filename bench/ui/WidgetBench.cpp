// What the widgets cost: a long recycled list flicked through its scroll relay, and an emoji
// text's mesh against laying out plain text.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextService.h"
#include "engine/ui/UiSystem.h"
#include "runner/BenchRunner.h"
#include "ui/lists/UIWarpContent.h"
#include "ui/text/EmojiIndex.h"
#include "ui/text/EmojiText.h"

namespace {

using namespace Vela;
using Engine::Ref;

constexpr int kItems = 10'000, kShown = 20;
constexpr float kItemHeight = 40;

Ref<Engine::RectTransform> Box(Ref<Engine::SceneObject> parent, glm::vec2 at, glm::vec2 size) {
    Ref<Engine::SceneObject> object = Engine::SceneObject::Create("Box", parent);
    Ref<Engine::RectTransform> rect = object->AddComponent<Engine::RectTransform>();
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    rect->SetPivot({0, 1});
    rect->SetAnchoredPosition(at);
    rect->SetSizeDelta(size);
    return rect;
}

// The first item shown for a normalised scroll position (1 at the top).
int FirstShown(float normalisedY) {
    const float scrollable = kItems * kItemHeight - 600;
    const int first = int((1 - normalisedY) * scrollable / kItemHeight);
    return std::clamp(first, 0, kItems - kShown);
}

// A 400 × 600 view over 10 000 items of 40, shown by 20 recycled item objects with a text each.
struct WarpList {
    Engine::Engine engine;
    Ref<Engine::ScrollRect> scroll;
    std::vector<Ref<Engine::RectTransform>> items;
    std::vector<Ref<Engine::Text>> labels;
    float fingerY = 300;
    float step = 24;

    WarpList() {
        Engine::Input::Reset();
        Engine::Screen::SetSize(800, 600);
        Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        Ref<Engine::SceneObject> canvas = Engine::SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        canvas->AddComponent<Engine::GraphicRaycaster>();
        Ref<Engine::RectTransform> view = Box(canvas, {0, 0}, {400, 600});
        view->Owner().AddComponent<Engine::ColorRect>();
        scroll = view->Owner().AddComponent<Engine::ScrollRect>();
        scroll->horizontal = false;
        Ref<Engine::RectTransform> content = Box(view->OwnerRef(), {0, 0}, {400, kItems * kItemHeight});
        scroll->content = content;
        for (int i = 0; i < kShown; ++i) {
            Ref<Engine::RectTransform> item =
                Box(content->OwnerRef(), {0, -i * kItemHeight}, {400, kItemHeight});
            labels.push_back(item->Owner().AddComponent<Engine::Text>());
            items.push_back(item);
        }
        auto warp = view->Owner().AddComponent<Assets::Code::Scripts::UIComponent::UIWarpContent>();
        warp->scrollRect = scroll;
        warp->callBack = [this](float, float y) { Recycle(FirstShown(y)); };
        warp->InitWrapContent();
        engine.StepFrames(2);
        Engine::Input::SetTouch({0, {200, fingerY}, Engine::TouchPhase::Began});
        engine.Step();
    }
    ~WarpList() { Engine::Input::Reset(); }

    void Recycle(int first) {
        for (int i = 0; i < kShown; ++i) {
            items[i]->SetAnchoredPosition({0, -(first + i) * kItemHeight});
            labels[i]->SetText(std::to_string(first + i));
        }
    }
    // One frame of a finger dragging the list, turning back near the ends of the screen.
    void Frame() {
        if (fingerY + step > 590 || fingerY + step < 10) step = -step;
        fingerY += step;
        Engine::Input::SetTouch({0, {200, fingerY}, Engine::TouchPhase::Moved});
        engine.Step();
    }
};

}  // namespace

// A frame of flicking the 10 000-item list, the scroll relay recycling its 20 items, against a
// plain loop that computes the same visible range and sets the same positions and texts.
VELA_BENCH_FIGURE("ui.warp_list_10k_flick_vs_plain") {
    WarpList list;
    float y = 1;
    const auto timing = Bench::MeasurePair([&] { list.Frame(); },
                                           [&] {
                                               y = y <= 0 ? 1 : y - 0.001f;
                                               list.Recycle(FirstShown(y));
                                           });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/frame", .target = 2};
}

namespace {

// 2 000 characters with 100 emoji codes; each text of the round differs from the one before.
struct EmojiScene {
    Engine::Engine engine;
    Ref<EmojiText> label;
    std::vector<std::string> raw, plain;
    std::filesystem::path folder;

    EmojiScene() {
        folder = std::filesystem::temp_directory_path() / ("vela-bench-emoji-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "config");
        std::ofstream table(folder / "config" / "emoji.txt");
        table << "name\tcode\tframes\tx\ty\tsize\n";
        for (int i = 0; i < 100; ++i) table << "e\t#" << 100 + i << "\t1\t0\t0\t0.1\n";
        table.close();
        Engine::Application::SetSandboxPath(folder);
        EmojiIndex::Reset();
        Engine::Screen::SetSize(1280, 720);
        Ref<Engine::SceneObject> canvas = Engine::SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        Ref<Engine::RectTransform> rect = Box(canvas, {0, 0}, {600, 700});
        label = rect->Owner().AddComponent<EmojiText>();
        label->fontSize = 18;
        for (int round = 0; round < 3; ++round) {
            std::string r, p;
            for (int i = 0; i < 100; ++i) {
                const std::string words = std::string(16, char('a' + (i + round) % 26)) + " 你好 ";
                r += words + "#" + std::to_string(100 + i);
                p += words + "\u25A0";  // one character where the emoji stands
            }
            raw.push_back(r);
            plain.push_back(p);
        }
        engine.StepFrames(2);
    }
    ~EmojiScene() {
        EmojiIndex::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace

// The emoji text's mesh after its text changed (conversion, layout, quads) against a plain layout
// of the same text with one character in place of each code. Three texts take turns, so that no
// kept conversion or layout is reused.
VELA_BENCH_FIGURE("ui.emoji_text_2k_vs_plain_layout") {
    EmojiScene scene;
    Engine::TextService& text = scene.engine.Ui().Text();
    Engine::TextSettings settings = scene.label->Settings(600, 700);
    int ours = 0, theirs = 0;
    const auto timing = Bench::MeasurePair(
        [&] {
            scene.label->SetText(scene.raw[std::size_t(++ours % 3)]);
            benchmark::DoNotOptimize(scene.label->Mesh().VertexCount());
        },
        [&] { benchmark::DoNotOptimize(text.Layout(scene.plain[std::size_t(++theirs % 3)], settings)); });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/text", .target = 1.5};
}

// A rebuild of the emoji text's mesh with its text unchanged (the conversion and layout kept)
// against the plain layout of the text.
VELA_BENCH_FIGURE("ui.emoji_text_2k_rebuild_unchanged") {
    EmojiScene scene;
    Engine::TextService& text = scene.engine.Ui().Text();
    Engine::TextSettings settings = scene.label->Settings(600, 700);
    scene.label->SetText(scene.raw[0]);
    int theirs = 0;
    const auto timing = Bench::MeasurePair(
        [&] {
            scene.label->SetVerticesDirty();
            benchmark::DoNotOptimize(scene.label->Mesh().VertexCount());
        },
        [&] { benchmark::DoNotOptimize(text.Layout(scene.plain[std::size_t(++theirs % 3)], settings)); });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/text", .target = 0.5};
}
