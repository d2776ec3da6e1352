// Buttons, toggles and sliders used through injected input.

#include <functional>

#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputDriver.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "engine/ui/Widgets.h"

namespace Vela::Engine::Testing {
namespace {

// Drives buttons, toggles, sliders, input fields, dropdowns and UI tweens, then checks their
// values, colours and callbacks. The fixture builds an event system and one canvas, and the tests
// hang their widgets on it, nearly always through the Widget helper. Most tests attach listeners
// that write into local counters or vectors, step the engine once so the new widgets are live, and
// then send mouse, keyboard or text input through the driver. Later checks in a test often build
// on the state that earlier input left behind, such as which widget is selected, so the order of
// the steps matters.
class UiWidgetTest : public EngineTest {
protected:
    UiWidgetTest() : input(*engine) {
        // Input is global state, so it is reset here and again in the destructor: a button held or
        // a mouse position set by one test must not reach the next.
        Input::Reset();
        // The positions in these tests are plain pixels of this 800 x 600 screen, so one pair of
        // numbers serves both to place a widget and to click on it.
        Screen::SetSize(800, 600);
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
    }
    ~UiWidgetTest() override { Input::Reset(); }

    // A widget of type W on a coloured rectangle with its lower-left corner at `at`.
    template <class W>
    Ref<W> Widget(const std::string& name, glm::vec2 at, glm::vec2 size, Ref<SceneObject> parent = {}) {
        // An empty parent means the canvas; a test that wants the widget inside a window passes
        // that window.
        Ref<SceneObject> object = PlaceRect(parent ? parent : canvas, name, at, size);
        // The tint checks find this ColorRect on the widget's own object and read the state colour
        // from it.
        object->AddComponent<ColorRect>();
        return object->AddComponent<W>();
    }
    // A dropdown's list template: a column of 30-pixel button items under a dropdown at (100, 300).
    Ref<SceneObject> ListTemplate() {
        // The list spans y 200 to 290, just below a dropdown at y 300, and its 90 pixels hold
        // three items of 30, one for each option the dropdown tests use.
        Ref<SceneObject> list = PlaceRect(canvas, "Template", {100, 200}, {200, 90});
        list->AddComponent<ColorRect>();
        list->AddComponent<VerticalLayoutGroup>();
        Ref<SceneObject> item = PlaceRect(list, "Item", {0, 0}, {200, 30});
        item->AddComponent<ColorRect>();
        item->AddComponent<Button>();
        return list;
    }

    InputDriver input;
    Ref<SceneObject> canvas;
};

TEST_F(UiWidgetTest, TheTintFadesToANewStatesColourOverTheFadeDuration) {
    Ref<Button> button = Widget<Button>("Ok", {100, 100}, {200, 60});
    button->fadeDuration = 0.5f;
    button->highlightedColor = {0, 0, 0, 1};
    engine->Step();
    Ref<ColorRect> graphic = button->Owner().GetComponent<ColorRect>();
    EXPECT_EQ(graphic->tint, button->normalColor) << "a new widget starts in its state's colour";

    // Inside the button, which covers x 100 to 300 and y 100 to 160, so the next frame starts the
    // fade to the highlighted colour.
    Input::SetMousePosition({150, 120});
    input.Frame();
    // 0.25 s of a 0.5 s fade to black leaves red at about 0.5. The tolerance of 0.05 is worth
    // 0.025 s of fade, as the frame above may count towards it too.
    engine->Step(0.25);
    EXPECT_NEAR(graphic->tint.r, 0.5f, 0.05f) << "half way after half the duration";
    EXPECT_FLOAT_EQ(graphic->tint.a, 1.0f);
    // 0.25 + 0.3 s is more than the 0.5 s duration, so the fade has ended and the colour can be
    // compared exactly.
    engine->Step(0.3);
    EXPECT_EQ(graphic->tint, button->highlightedColor);
}

TEST_F(UiWidgetTest, AButtonClicksAndTintsItsStates) {
    Ref<Button> button = Widget<Button>("Ok", {100, 100}, {200, 60});
    button->fadeDuration = 0;  // the fade has its own test
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    engine->Step();
    Ref<ColorRect> graphic = button->Owner().GetComponent<ColorRect>();
    EXPECT_EQ(graphic->tint, button->normalColor);

    Input::SetMousePosition({150, 120});
    input.Frame();
    EXPECT_EQ(button->CurrentState(), SelectionState::Highlighted);
    EXPECT_EQ(graphic->tint, button->highlightedColor);
    // Press and release go in separate frames so that the Pressed state can be seen between them;
    // the click is counted once the release is handled.
    Input::SetMouseButton(0, true);
    input.Frame();
    EXPECT_EQ(button->CurrentState(), SelectionState::Pressed);
    EXPECT_EQ(graphic->tint, button->pressedColor);
    Input::SetMouseButton(0, false);
    input.Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->CurrentState(), SelectionState::Selected) << "a press selects it";

    button->interactable = false;
    // The click does double duty: it must not reach onClick, and the frames it runs bring the tint
    // to the disabled colour.
    input.ClickOn(button->Owner());
    EXPECT_EQ(clicks, 1) << "not interactable";
    EXPECT_EQ(graphic->tint, button->disabledColor);
    button->interactable = true;
    // The button's own flag is on again here, so only the group on the canvas, its parent, can
    // hold the click back.
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    input.ClickOn(button->Owner());
    EXPECT_EQ(clicks, 1) << "a group above that is not interactable";
    canvas->GetComponent<CanvasGroup>()->interactable = true;
    // The count goes from 1 to 2 by this click, which also selects the button, and to 3 by Return,
    // which submits to whatever is selected. Swapping the two would leave it to earlier steps
    // whether Return has a target.
    input.ClickOn(button->Owner());
    input.PressKey(KeyCode::Return);
    EXPECT_EQ(clicks, 3) << "a click, and Submit while selected";
}

TEST_F(UiWidgetTest, AToggleGroupKeepsOneOn) {
    // The tabs are children of the canvas, not of this object; they belong to the group only
    // through their `group` field.
    Ref<SceneObject> groupObject = SceneObject::Create("Tabs", canvas);
    Ref<ToggleGroup> group = groupObject->AddComponent<ToggleGroup>();
    std::vector<Ref<Toggle>> tabs;
    for (int i = 0; i < 3; ++i) {
        tabs.push_back(Widget<Toggle>("Tab" + std::to_string(i), {100.0f + 150 * i, 100}, {100, 50}));
        tabs.back()->group = group;
        // Tab 0 starts on. The state is set without notifying, and before the listeners are added,
        // so `changes` holds only what the clicks cause.
        tabs.back()->SetIsOnWithoutNotify(i == 0);
    }
    std::vector<std::pair<int, bool>> changes;
    // `i` is captured by value because each listener outlives its loop round, while `changes` is
    // shared by reference.
    for (int i = 0; i < 3; ++i) tabs[i]->onValueChanged.AddListener([&, i](bool on) { changes.emplace_back(i, on); });
    engine->Step();

    input.ClickOn(tabs[2]->Owner());
    EXPECT_FALSE(tabs[0]->isOn);
    EXPECT_TRUE(tabs[2]->isOn);
    // The order is part of the check: the old toggle reports that it went off before the new one
    // reports that it went on.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, false}, {2, true}}));
    input.ClickOn(tabs[2]->Owner());
    EXPECT_TRUE(tabs[2]->isOn) << "the last one on stays on";
    EXPECT_EQ(group->ActiveToggles().size(), 1u);

    // With this set, a click on the only toggle that is on may turn it off and leave the group
    // with none.
    group->allowSwitchOff = true;
    input.ClickOn(tabs[2]->Owner());
    EXPECT_FALSE(group->AnyTogglesOn());

    // The check mark follows the state.
    Ref<ColorRect> mark = SceneObject::Create("Mark", tabs[1]->OwnerRef())->AddComponent<ColorRect>();
    tabs[1]->graphic = mark;
    // Tab 1 is off at this point, so the first click turns it on and shows the mark. The second
    // can turn it off again only because allowSwitchOff is still true.
    input.ClickOn(tabs[1]->Owner());
    EXPECT_TRUE(mark->Enabled());
    input.ClickOn(tabs[1]->Owner());
    EXPECT_FALSE(mark->Enabled());
}

TEST_F(UiWidgetTest, DraggingASliderSetsItsValue) {
    Ref<Slider> slider = Widget<Slider>("Volume", {100, 100}, {400, 40});
    Ref<SceneObject> fill = SceneObject::Create("Fill", slider->OwnerRef());
    slider->fillRect = fill->AddComponent<RectTransform>();
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    engine->Step();

    // The slider runs from x 100 to 500, so x 200 gives (200 - 100) / 400 = 0.25; the drag to x
    // 400 below gives 300 / 400 = 0.75.
    input.ClickAt({200, 120});  // a quarter along
    EXPECT_NEAR(slider->value, 0.25f, 1e-4);
    input.DragAlong({{200, 120}, {400, 120}}, 8);
    EXPECT_NEAR(slider->value, 0.75f, 1e-4);
    EXPECT_NEAR(slider->fillRect->anchorMax.x, 0.75f, 1e-4) << "the fill shows it";
    EXPECT_FALSE(heard.empty());
    EXPECT_NEAR(heard.back(), 0.75f, 1e-4);
    // The drag ends at x 900, past the slider's end at 500 and even past the screen's edge, and
    // the value stops at exactly 1.
    input.DragAlong({{400, 120}, {900, 120}}, 4);
    EXPECT_EQ(slider->value, 1.0f) << "clamped at the end";

    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    // (255 - 100) / 400 = 0.3875, times the new range of 10 is 3.875, which rounds to 4.
    input.ClickAt({255, 120});  // 38.75 % along
    EXPECT_EQ(slider->value, 4.0f);
    slider->direction = SliderDirection::RightToLeft;
    // Counted from the right end, x 400 is 100 of 400 pixels along: 0.25 of 10 is 2.5, and the 3
    // expected below means that a half rounds up.
    input.ClickAt({400, 120});
    EXPECT_EQ(slider->value, 3.0f) << "75 % along from the right";
    // The click before this selected the slider, so the arrow key goes to it and moves it by one
    // whole step, from 3 to 4.
    input.PressKey(KeyCode::LeftArrow);
    EXPECT_EQ(slider->value, 4.0f) << "left raises a right-to-left slider";
    // NaN compares false with both limits, so a plain comparison against them would not catch it;
    // the old value has to stay.
    slider->SetValue(NAN);
    EXPECT_EQ(slider->value, 4.0f);
}

TEST_F(UiWidgetTest, ArrowKeysMoveTheSelectionToTheNearestInThatDirection) {
    Ref<Button> left = Widget<Button>("Left", {100, 300}, {100, 50});
    Ref<Button> right = Widget<Button>("Right", {400, 300}, {100, 50});
    Ref<Button> below = Widget<Button>("Below", {100, 100}, {100, 50});
    engine->Step();
    // The selection is set directly, so the arrow keys have a starting point without a click.
    EventSystem::Current()->SetSelectedGameObject(left->OwnerRef());
    input.PressKey(KeyCode::RightArrow);
    EXPECT_EQ(EventSystem::Current()->CurrentSelectedGameObject(), right->OwnerRef());
    // Left goes back from the right button to the left one; Down then finds the button straight
    // below it.
    input.PressKey(KeyCode::LeftArrow);
    input.PressKey(KeyCode::DownArrow);
    EXPECT_EQ(EventSystem::Current()->CurrentSelectedGameObject(), below->OwnerRef());
    // The left button lies straight above, so Up would have a target; with navigation off the
    // selection stays where it is.
    below->navigation = NavigationMode::None;
    input.PressKey(KeyCode::UpArrow);
    EXPECT_EQ(EventSystem::Current()->CurrentSelectedGameObject(), below->OwnerRef());
}

TEST_F(UiWidgetTest, AnInputFieldTakesTypedTextWithinItsLimitAndSubmits) {
    Ref<InputField> field = Widget<InputField>("Name", {100, 100}, {300, 40});
    field->characterLimit = 5;
    Ref<Text> shown = SceneObject::Create("Text", field->OwnerRef())->AddComponent<Text>();
    field->textComponent = shown;
    Ref<ColorRect> hint = SceneObject::Create("Placeholder", field->OwnerRef())->AddComponent<ColorRect>();
    field->placeholder = hint;
    std::vector<std::string> changes, submits, ends;
    field->onValueChanged.AddListener([&](std::string t) { changes.push_back(t); });
    field->onSubmit.AddListener([&](std::string t) { submits.push_back(t); });
    field->onEndEdit.AddListener([&](std::string t) { ends.push_back(t); });
    engine->Step();
    EXPECT_TRUE(hint->Enabled()) << "the placeholder shows while it is empty";

    input.TypeText("abc");  // not focused: nothing taken
    EXPECT_EQ(field->text, "");
    input.ClickOn(field->Owner());
    EXPECT_TRUE(field->IsFocused());
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and `a` and `b` are hex digits.
    input.TypeText("你好\x01" "ab");  // control characters never go in; then the limit of 5
    EXPECT_EQ(field->text, "你好ab");
    // Four characters are in, so only the `x` fits. In UTF-8 the result is nine bytes, which a
    // limit counted in bytes would have cut short.
    input.TypeText("xyz");
    EXPECT_EQ(field->text, "你好abx") << "five characters, not bytes";
    EXPECT_EQ(shown->text, "你好abx");
    EXPECT_FALSE(hint->Enabled());

    // The caret stands after the `x`; two steps left put it between `a` and `b`, so Backspace
    // removes the `a`.
    input.PressKey(KeyCode::LeftArrow);
    input.PressKey(KeyCode::LeftArrow);
    input.PressKey(KeyCode::Backspace);
    EXPECT_EQ(field->text, "你好bx") << "the character before the caret";
    EXPECT_EQ(EventSystem::Current()->CurrentSelectedGameObject(), field->OwnerRef()) << "arrows moved the caret only";
    input.PressKey(KeyCode::Return);
    EXPECT_EQ(submits, std::vector<std::string>{"你好bx"});
    EXPECT_EQ(ends, std::vector<std::string>{"你好bx"});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(changes.back(), "你好bx");

    // Digits only; a password shows as stars.
    field->SetText("");
    field->contentType = ContentType::IntegerNumber;
    // Return ended the edit above, so the field has to be focused again before it takes typed
    // text.
    field->ActivateInputField();
    // The letter is dropped, and so is the second minus, as a minus counts only at the front: -123
    // remains, four characters within the limit of five.
    input.TypeText("-1a2-3");
    EXPECT_EQ(field->text, "-123");
    field->contentType = ContentType::Password;
    field->SetText("pass");
    EXPECT_EQ(shown->text, "****");
}

TEST_F(UiWidgetTest, ADropdownOpensItsListAndAChoiceClosesIt) {
    Ref<Dropdown> dropdown = Widget<Dropdown>("Quality", {100, 300}, {200, 30});
    dropdown->captionText = SceneObject::Create("Caption", dropdown->OwnerRef())->AddComponent<Text>();
    Ref<SceneObject> list = ListTemplate();
    // Each item in the opened list is a copy of the template's item, and its option's text is
    // shown by the Text found below it.
    SceneObject::Create("Label", list->FindChild("Item"))->AddComponent<Text>();
    dropdown->listTemplate = list;
    dropdown->optionTexts = {"Low", "Medium", "High"};
    std::vector<int> chosen;
    dropdown->onValueChanged.AddListener([&](int v) { chosen.push_back(v); });
    dropdown->OnEnable();  // the template is set after the widget was enabled
    engine->Step();
    EXPECT_FALSE(list->ActiveSelf()) << "the template itself stays hidden";
    EXPECT_EQ(dropdown->captionText->text, "Low");

    input.ClickOn(dropdown->Owner());
    ASSERT_TRUE(dropdown->IsExpanded());
    ASSERT_EQ(dropdown->Items().size(), 3u);
    EXPECT_EQ(dropdown->Items()[2]->GetComponentInChildren<Text>()->text, "High");
    input.Frame();  // the list's layout
    input.ClickOn(*dropdown->Items()[2]);
    EXPECT_EQ(dropdown->value, 2);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(dropdown->captionText->text, "High");
    EXPECT_FALSE(dropdown->IsExpanded());
    // The list copy is looked up by name only after another frame has run; IsExpanded is false as
    // soon as the choice is made.
    input.Frame();
    EXPECT_EQ(SceneObject::Find("Template (list)"), nullptr) << "the list copy is gone";

    // A click elsewhere closes it without a choice.
    input.ClickOn(dropdown->Owner());
    ASSERT_TRUE(dropdown->IsExpanded());
    // Added while the list is open, well away from it, so that the click below lands on another
    // widget and not on an item.
    Widget<Button>("Elsewhere", {500, 500}, {50, 50});
    input.Frame();
    input.ClickAt({520, 520});
    input.Frame();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(chosen, std::vector<int>{2});
    dropdown->SetValue(99);
    EXPECT_EQ(dropdown->value, 2) << "clamped to the last option";
}

// A listener that closes the field's window at once ends the edit there: no later event reaches
// the field, and the next click is taken as usual.
TEST_F(UiWidgetTest, AnInputFieldDestroyedByItsListenerIsHeardNoMore) {
    Ref<Button> other = Widget<Button>("Other", {500, 500}, {50, 50});
    int otherClicks = 0;
    other->onClick.AddListener([&] { ++otherClicks; });
    // `destroyOn` names the event whose listener destroys the field, `trigger` sends the input,
    // and `heard` is the exact list of events expected, ending with the one that destroyed it.
    struct Case {
        std::string destroyOn;
        std::function<void()> trigger;
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"submit",
         [&] {
             // Return on a living field reports a submit and then an end of edit; here the field
             // is gone after the submit, so no end is expected.
             input.TypeText("hi");
             input.PressKey(KeyCode::Return);
         },
         {"value hi", "submit hi"}},
        // Typed text and Return in one frame: the change is heard before the Return is read.
        {"value",
         [&] {
             // Both go straight to Input and a single Frame follows, so the field meets the text
             // and the key together.
             Input::Type("h");
             Input::PressKey(KeyCode::Return);
             input.Frame();
         },
         {"value h"}},
        // A press elsewhere deselects the field, which ends the edit.
        {"end",
         [&] {
             input.TypeText("hi");
             input.ClickAt({700, 100});
         },
         {"value hi", "end hi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destroyOn);
        Ref<InputField> field = Widget<InputField>("Field", {100, 100}, {300, 40});
        std::vector<std::string> heard;
        // Each listener holds its own copy of this lambda. The captured Ref turns false once the
        // object is destroyed, so the object is never destroyed twice.
        const auto note = [&heard, object = field->OwnerRef(), destroyOn = c.destroyOn](
                              const std::string& event, const std::string& text) {
            heard.push_back(event + " " + text);
            if (event == destroyOn && object) Engine::Instance().DestroyImmediate(object);
        };
        field->onValueChanged.AddListener([note](std::string t) { note("value", t); });
        field->onSubmit.AddListener([note](std::string t) { note("submit", t); });
        field->onEndEdit.AddListener([note](std::string t) { note("end", t); });
        engine->Step();
        input.ClickOn(field->Owner());
        ASSERT_TRUE(field->IsFocused());
        c.trigger();
        EXPECT_FALSE(field);
        EXPECT_EQ(heard, c.heard);
        EXPECT_FALSE(EventSystem::Current()->CurrentSelectedGameObject());
        // The button and its counter outlive the rounds, so the count starts again from zero in
        // each.
        otherClicks = 0;
        input.ClickOn(other->Owner());
        EXPECT_EQ(otherClicks, 1);
    }
}

// A choice whose listener closes the window the dropdown is on: the dropdown is gone, and so is its list.
TEST_F(UiWidgetTest, ADropdownChoiceThatClosesItsWindow) {
    Ref<SceneObject> window = PlaceRect(canvas, "Window", {0, 0}, {800, 600});
    Ref<Dropdown> dropdown = Widget<Dropdown>("Quality", {100, 300}, {200, 30}, window);
    // The template hangs on the canvas, outside the window, so it survives the window; the last
    // check looks for the opened copy.
    Ref<SceneObject> list = ListTemplate();
    dropdown->listTemplate = list;
    dropdown->optionTexts = {"Low", "Medium", "High"};
    std::vector<int> chosen;
    dropdown->onValueChanged.AddListener([&chosen, window](int v) {
        // The choice is noted before the window goes, since the dropdown that holds this listener
        // is destroyed along with it.
        chosen.push_back(v);
        Engine::Instance().DestroyImmediate(window);
    });
    dropdown->OnEnable();
    engine->Step();
    input.ClickOn(dropdown->Owner());
    ASSERT_TRUE(dropdown->IsExpanded());
    input.Frame();
    input.ClickOn(*dropdown->Items()[2]);
    EXPECT_FALSE(window);
    EXPECT_FALSE(dropdown);
    EXPECT_EQ(chosen, std::vector<int>{2});
    input.Frame();
    EXPECT_EQ(SceneObject::Find("Template (list)"), nullptr);
}

TEST_F(UiWidgetTest, GraphicsAndGroupsFadeByTween) {
    Ref<Button> button = Widget<Button>("Fading", {100, 100}, {100, 50});
    Ref<ColorRect> graphic = button->Owner().GetComponent<ColorRect>();
    Ref<CanvasGroup> group = canvas->AddComponent<CanvasGroup>();
    bool done = false;
    Tweens::FadeTo(graphic, 0.0f, 1.0f).OnComplete([&] { done = true; });
    Tweens::FadeTo(group, 0.5f, 2.0f);
    Tweens::ColorTo(graphic, Color{1, 0, 0, 1}, 1.0f).SetDelay(2);
    // After 0.5 s the graphic is half way from 1 to 0, and the group is a quarter of the way from
    // 1 to 0.5: 1 - 0.25 x 0.5 = 0.875.
    engine->StepFrames(5, 0.1);
    EXPECT_NEAR(graphic->color.a, 0.5f, 1e-4);
    EXPECT_NEAR(group->alpha, 0.875f, 1e-4);
    engine->StepFrames(5, 0.1);
    EXPECT_TRUE(done);
    EXPECT_NEAR(graphic->color.a, 0.0f, 1e-4);
    engine->StepFrames(15, 0.1);  // 2.5 s: the colour tween, started at 2 s from the faded colour, is half-way
    EXPECT_NEAR(graphic->color.g, 0.5f, 1e-4);
    // Alpha runs from the faded 0 back to 1. Had the tween taken its start colour when it was
    // created, alpha would be 1 here.
    EXPECT_NEAR(graphic->color.a, 0.5f, 1e-4);
    // This reaches 3.5 s, past the colour tween's end at 2 + 1 = 3 s, so the exact target colour
    // is expected.
    engine->StepFrames(10, 0.1);
    EXPECT_EQ(graphic->color, (Color{1, 0, 0, 1}));
    engine->DestroyImmediate(button->Owner());
    engine->StepFrames(3);  // a tween of a destroyed graphic ends quietly
}

}  // namespace
}  // namespace Vela::Engine::Testing
