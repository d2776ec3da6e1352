// A window that is data: a template of a few dozen objects loads, lays itself out and answers
// clicks, with no code but the handlers.

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputDriver.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace Vela::Engine::Testing {
namespace {

using Json = nlohmann::json;

// Builds a settings window as JSON text, loads it as an object template and checks that it lays
// itself out and reacts to clicks. Small helpers assemble the node tree, and the text then goes
// through the template parser, so the test covers parsing, instantiation, layout and input in one
// pass. The fixture adds only an event system, because the canvas and its raycaster come from the
// template itself. One engine step has to run between instantiating the window and measuring it.
Json Rect(Json fields) { return {{"type", "RectTransform"}, {"fields", std::move(fields)}}; }

// A settings window: a title, a column of eight option rows (a label and a toggle each, in a
// toggle group), and OK / Cancel buttons in a row.
std::string SettingsWindow() {
    Json rows = Json::array();
    // Only row 0 starts on. Each toggle names its group by the path from the window's root,
    // Settings/Options, together with the component's type.
    for (int i = 0; i < 8; ++i) {
        // In nlohmann's brace lists, a list made up only of pairs that start with a string becomes
        // an object, and any other list an array. One brace more or less therefore changes the
        // shape of the template without a compile error.
        rows.push_back({{"name", "Row" + std::to_string(i)},
                        {"components", {Rect(Json::object()), {{"type", "HorizontalLayoutGroup"}, {"fields", {{"spacing", 10}}}}}},
                        {"children",
                         {{{"name", "Label"},
                           {"components", {Rect(Json::object()), {{"type", "Text"}, {"fields", {{"text", "Option " + std::to_string(i)}}}}}}},
                          {{"name", "Toggle"},
                           {"components",
                            {Rect(Json::object()),
                             {{"type", "ColorRect"}},
                             {{"type", "Toggle"},
                              {"fields", {{"isOn", i == 0}, {"group", {{"ref", "Settings/Options"}, {"component", "ToggleGroup"}}}}}}}}}}}});
    }
    Json buttons = Json::array();
    // The name is used for both the node and its text. The label's anchors sit on the button's
    // opposite corners with no extra size, so it fills the button.
    for (const char* name : {"Ok", "Cancel"})
        buttons.push_back({{"name", name},
                           {"components", {Rect(Json::object()), {{"type", "ColorRect"}}, {{"type", "Button"}}}},
                           {"children", {{{"name", "Label"}, {"components", {Rect({{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}), {{"type", "Text"}, {"fields", {{"text", name}, {"alignment", "MiddleCenter"}}}}}}}}}});
    Json window = {
        {"name", "Settings"},
        {"components",
         {{{"type", "Canvas"}},
          {{"type", "CanvasScaler"}, {"fields", {{"uiScaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {800, 600}}}}},
          {{"type", "GraphicRaycaster"}},
          {{"type", "VerticalLayoutGroup"},
           {"fields", {{"paddingLeft", 20}, {"paddingRight", 20}, {"paddingTop", 20}, {"paddingBottom", 20}, {"spacing", 8}}}}}},
        {"children",
         {{{"name", "Title"}, {"components", {Rect(Json::object()), {{"type", "Text"}, {"fields", {{"text", "设置"}, {"fontSize", 28}}}}}}},
          {{"name", "Options"},
           {"components", {Rect(Json::object()), {{"type", "ToggleGroup"}}, {{"type", "VerticalLayoutGroup"}, {"fields", {{"spacing", 4}}}}}},
           {"children", rows}},
          {{"name", "Buttons"},
           {"components", {Rect(Json::object()), {{"type", "HorizontalLayoutGroup"}, {"fields", {{"spacing", 20}}}}}},
           {"children", buttons}}}}};
    return window.dump();
}

class UiWindowTest : public EngineTest {
protected:
    UiWindowTest() : input(*engine) {
        Input::Reset();
        // Twice the template's reference resolution of 800 x 600 in both directions, so the scaler
        // has real work to do and the layout is tested at a scale of 2.
        Screen::SetSize(1600, 1200);
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    ~UiWindowTest() override { Input::Reset(); }
    InputDriver input;
};

TEST_F(UiWindowTest, AWindowTemplateLaysItselfOutAndAnswersClicks) {
    auto asset = ObjectTemplate::Parse(SettingsWindow(), "settings.template.json");
    ASSERT_TRUE(asset) << asset.Error();
    // The window, title, options and button row make 4 nodes, eight rows of three make 24, and two
    // buttons with labels make 4: 32 in all.
    EXPECT_GT(asset->Nodes().size(), 24u) << "a few dozen objects";
    Ref<SceneObject> window = Instantiate(*asset);
    int ok = 0;
    // Paths start below the window, so they leave out its own name, unlike the group reference
    // inside the template.
    window->FindChild("Buttons/Ok")->GetComponent<Button>()->onClick.AddListener([&] { ++ok; });
    engine->Step();

    // Laid out: the title above the options above the buttons, all inside the screen.
    const float titleY = InputDriver::ScreenCentre(*window->FindChild("Title")).y;
    const float firstRowY = InputDriver::ScreenCentre(*window->FindChild("Options/Row0")).y;
    const glm::vec2 okAt = InputDriver::ScreenCentre(*window->FindChild("Buttons/Ok"));
    // Screen y grows upwards, so what stands higher in the window has the larger y.
    EXPECT_GT(titleY, firstRowY);
    EXPECT_GT(firstRowY, okAt.y);
    EXPECT_GT(okAt.x, 0);
    EXPECT_LT(okAt.y, 1200);
    EXPECT_LT(InputDriver::ScreenCentre(*window->FindChild("Buttons/Ok")).x,
              InputDriver::ScreenCentre(*window->FindChild("Buttons/Cancel")).x);

    input.ClickOn(*window->FindChild("Buttons/Ok"));
    EXPECT_EQ(ok, 1);
    // Rows count from 0, so Row3 is the fourth one; it starts off.
    Ref<Toggle> third = window->FindChild("Options/Row3/Toggle")->GetComponent<Toggle>();
    input.ClickOn(third->Owner());
    EXPECT_TRUE(third->isOn);
    // Row 0 started on and was not clicked, so it can be off only if the group reference in the
    // template was resolved for both toggles.
    EXPECT_FALSE(window->FindChild("Options/Row0/Toggle")->GetComponent<Toggle>()->isOn) << "one on in the group";
}

}  // namespace
}  // namespace Vela::Engine::Testing
