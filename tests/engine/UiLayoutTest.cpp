// UI rectangles, canvases and automatic layout, laid out by the engine's layout phase.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ranges>

#include "EngineFixture.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine::Testing {
namespace {

// Compares each axis on its own with an absolute tolerance of 0.001, enough for float rounding in
// pixel sums. It uses EXPECT, so a wrong x still lets y be checked and the test go on; both
// failures carry the same label.
void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

// Builds a fresh screen and one root canvas for each test. Creating or changing rectangles here
// computes nothing that the tests rely on: they call engine->Step() first and read sizes and
// screen positions after it.
class UiLayoutTest : public EngineTest {
protected:
    UiLayoutTest() {
        // The expected numbers below are derived from 1280 x 720, and one test resizes the screen,
        // so the size is set again for each test before its canvas is created.
        Screen::SetSize(1280, 720);
        canvasObject = SceneObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // A child rectangle of `parent` with the given anchors and size.
    Ref<RectTransform> Child(Ref<SceneObject> parent, const std::string& name, glm::vec2 size = {100, 100}) {
        Ref<SceneObject> object = SceneObject::Create(name, parent);
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        rect->SetSizeDelta(size);
        return rect;
    }
    // The lower-left corner and the size in screen pixels.
    static Rect ScreenRect(const RectTransform& rect) {
        // Corner 0 is the lower left and corner 2 the upper right, y pointing up. Subtracting them
        // gives the size only while the rectangle is not rotated, which holds for the rectangles
        // laid out here.
        const auto corners = rect.WorldCorners();
        return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
    }
    Ref<SceneObject> canvasObject;
    Ref<Canvas> canvas;
};

TEST_F(UiLayoutTest, AnchorsPivotAndOffsetsPlaceARectangleOnTheScreen) {
    // Stretched along the top with 10 px margins, 50 px high.
    Ref<RectTransform> bar = Child(canvasObject, "Bar");
    bar->SetAnchorMin({0, 1});
    bar->SetAnchorMax({1, 1});
    bar->SetPivot({0.5f, 1});
    // With the anchors apart on x, the size delta is added to the anchored span: 1280 - 20 = 1260.
    // On y both anchors are at 1, so the span is 0 and the delta is the whole height, 50.
    bar->SetSizeDelta({-20, 50});
    bar->SetAnchoredPosition({0, -10});
    // A 40 x 20 button at the bar's lower-right corner, its pivot there.
    Ref<RectTransform> button = Child(bar->OwnerRef(), "Button", {40, 20});
    button->SetAnchorMin({1, 0});
    button->SetAnchorMax({1, 0});
    // Anchors and pivot all sit at the bar's lower-right corner, which lands at (1270, 660). The
    // button therefore extends left and up from there, over 1230 to 1270 and 660 to 680.
    button->SetPivot({1, 0});
    engine->Step();

    const Rect barOnScreen = ScreenRect(*bar);
    EXPECT_FLOAT_EQ(barOnScreen.x, 10);
    EXPECT_FLOAT_EQ(barOnScreen.width, 1260);
    EXPECT_FLOAT_EQ(barOnScreen.y, 720 - 10 - 50);
    EXPECT_FLOAT_EQ(barOnScreen.height, 50);
    // Offsets run from each anchor to the matching corner. The lower-left corner (10, 660) less
    // its anchor (0, 720) gives (10, -60); the upper-right corner (1270, 710) less (1280, 720)
    // gives (-10, -10).
    ExpectNear(bar->OffsetMin(), {10, -60}, "offsetMin");
    ExpectNear(bar->OffsetMax(), {-10, -10}, "offsetMax");
    const Rect buttonOnScreen = ScreenRect(*button);
    EXPECT_FLOAT_EQ(buttonOnScreen.x, 1270 - 40);
    EXPECT_FLOAT_EQ(buttonOnScreen.y, 660);

    // The first point lies inside the button's 1230 to 1270 span, the second 10 px to the left of
    // it at the same height, so only x decides between them.
    EXPECT_TRUE(RectTransform::RectangleContainsScreenPoint(*button, {1250, 670}));
    EXPECT_FALSE(RectTransform::RectangleContainsScreenPoint(*button, {1220, 670}));
    glm::vec2 local;
    ASSERT_TRUE(RectTransform::ScreenPointToLocalPointInRectangle(*button, {1250, 670}, nullptr, local));
    // The origin of the local point is the pivot, not the lower-left corner: 1250 - 1270 = -20 and
    // 670 - 660 = 10.
    ExpectNear(local, {-20, 10}, "local point from the pivot");
    // A point that is not a number must be refused through the return value, so that callers
    // testing the result never go on to use a NaN position.
    EXPECT_FALSE(RectTransform::ScreenPointToLocalPointInRectangle(*button, {NAN, 1}, nullptr, local));

    // A parent change moves the children in the next layout phase.
    bar->SetSizeDelta({-220, 50});
    engine->Step();
    // The bar is now 1280 - 220 = 1060 wide and still centred on 640, so its right edge is at
    // 1170. The button itself was not touched; it moves only because its anchors refer to the bar.
    EXPECT_FLOAT_EQ(ScreenRect(*button).x, 1170 - 40);
}

TEST_F(UiLayoutTest, TheReferenceResolutionScalerFitsTwoScreens) {
    Ref<CanvasScaler> scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280, 720};
    // At a match of 0.5 the two screen ratios are blended as a geometric mean, not an average. For
    // 1280 x 1440 they are 1 and 2, giving the square root of 2, about 1.414, where an average
    // would give 1.5.
    scaler->matchWidthOrHeight = 0.5f;
    Ref<RectTransform> corner = Child(canvasObject, "Corner", {100, 100});
    corner->SetAnchorMin({0, 0});
    corner->SetAnchorMax({0, 0});
    // Anchors and pivot at the canvas origin keep the corner at x = 0 for any scale, so the loop
    // can check the scaled width without the position shifting too.
    corner->SetPivot({0, 0});

    struct Case {
        int width, height;
        float factor;
    };
    for (const Case& c : {Case{2560, 1440, 2.0f}, Case{1280, 1440, std::sqrt(2.0f)}}) {
        Screen::SetSize(c.width, c.height);
        engine->Step();
        EXPECT_NEAR(canvas->ScaleFactor(), c.factor, 1e-4) << c.width << "x" << c.height;
        const glm::vec2 size = canvasObject->GetComponent<RectTransform>()->Size();
        // The canvas measures itself in its own units, so its size shrinks as the factor grows:
        // 1280 px at a factor of 1.414 is about 905 units. Multiplying back must give the screen
        // width.
        EXPECT_NEAR(size.x * c.factor, c.width, 1e-2);
        const Rect onScreen = ScreenRect(*corner);
        EXPECT_NEAR(onScreen.x, 0, 1e-3);
        EXPECT_NEAR(onScreen.width, 100 * c.factor, 1e-3) << "a canvas unit is factor pixels";
    }
    // The screen still has the 1280 x 1440 of the loop's last case. Its ratios are 1 and 2, and
    // Expand takes the smaller, so the whole reference area stays visible.
    scaler->screenMatchMode = ScreenMatchMode::Expand;
    engine->Step();
    EXPECT_NEAR(canvas->ScaleFactor(), 1.0f, 1e-4) << "the smaller ratio";
}

TEST_F(UiLayoutTest, NestedGroupsAndAFitterLayOutOncePerFrame) {
    // A column that sizes its height to its content: a 30 px title, then a row of three buttons
    // (preferred 50 px wide, flexible) and a 40 px footer, with padding and spacing.
    Ref<RectTransform> column = Child(canvasObject, "Column", {300, 0});
    Ref<VerticalLayoutGroup> group = column->Owner().AddComponent<VerticalLayoutGroup>();
    group->paddingLeft = group->paddingRight = 10;
    group->paddingTop = 5;
    group->paddingBottom = 5;
    group->spacing = 4;
    // Only the height expansion is turned off. The children keep the heights they prefer, which
    // the fitter's sum relies on, while they are still stretched to the column's inner width.
    group->childForceExpandHeight = false;
    column->Owner().AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    auto element = [](Ref<RectTransform> rect, float width, float height) {
        Ref<LayoutElement> e = rect->Owner().AddComponent<LayoutElement>();
        e->preferredWidth = width;
        e->preferredHeight = height;
        return e;
    };
    Ref<RectTransform> title = Child(column->OwnerRef(), "Title");
    element(title, -1, 30);
    Ref<RectTransform> row = Child(column->OwnerRef(), "Row");
    Ref<HorizontalLayoutGroup> rowGroup = row->Owner().AddComponent<HorizontalLayoutGroup>();
    rowGroup->spacing = 10;
    // Without height expansion the buttons' preferred 20 px becomes the row's own preferred
    // height. The row has no layout element, so this nested group is where the column gets the 20
    // in its sum.
    rowGroup->childForceExpandHeight = false;
    std::vector<Ref<RectTransform>> buttons;
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(Child(row->OwnerRef(), "Button" + std::to_string(i)));
        element(buttons.back(), 50, 20);
    }
    Ref<RectTransform> footer = Child(column->OwnerRef(), "Footer");
    element(footer, -1, 40);
    Ref<RectTransform> hidden = Child(column->OwnerRef(), "Ignored");
    // Created at 100 x 100 inside the column, this child would add its own height or at least one
    // more 4 px gap if the group counted it, and the height checked below would no longer be 108.
    hidden->Owner().AddComponent<LayoutElement>()->ignoreLayout = true;

    engine->Step();
    EXPECT_FLOAT_EQ(column->Size().y, 5 + 30 + 4 + 20 + 4 + 40 + 5) << "the fitter took the preferred height";
    // The title was created 100 px wide and its element passes -1 as the width, yet the group sets
    // it to 300 less the two paddings of 10.
    EXPECT_FLOAT_EQ(title->Size().x, 280) << "controlled and expanded to the inner width";
    EXPECT_FLOAT_EQ(row->Size().x, 280);
    // The row's 280 px: three buttons of 50 + two gaps of 10 = 170, the rest shared by flexibility.
    const float buttonWidth = (280 - 20) / 3.0f;
    // The 280 - 170 = 110 px left over are split evenly, so each button gets 50 + 36.67 = 86.67
    // px.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(buttons[i]->Size().x, buttonWidth, 1e-3) << i;
    const Rect first = ScreenRect(*buttons[0]), second = ScreenRect(*buttons[1]);
    EXPECT_NEAR(second.x - first.x, buttonWidth + 10, 1e-3);
    const Rect columnOnScreen = ScreenRect(*column), titleOnScreen = ScreenRect(*title),
               footerOnScreen = ScreenRect(*footer);
    // Y points up, so the top edges are y + height, and the gap between the two tops is the
    // padding. For the bottom padding below, plain y values are enough.
    EXPECT_NEAR(columnOnScreen.y + columnOnScreen.height - (titleOnScreen.y + titleOnScreen.height), 5, 1e-3)
        << "top padding";
    EXPECT_NEAR(footerOnScreen.y - columnOnScreen.y, 5, 1e-3) << "bottom padding";
    EXPECT_NEAR(titleOnScreen.x - columnOnScreen.x, 10, 1e-3);

    // Many changes in one frame: one layout, in the layout phase; no change: none.
    const std::uint64_t before = engine->Ui().LayoutsRun();
    for (int i = 0; i < 5; ++i)
        buttons[0]->Owner().GetComponent<LayoutElement>()->preferredHeight = float(20 + i);
    // The layout controls these widths and will replace the values written here. The setters are
    // called for what they trigger: a request for a new layout, with no MarkDirty call needed.
    footer->SetSizeDelta({1, 1});
    title->SetSizeDelta({2, 2});
    EXPECT_EQ(engine->Ui().LayoutsRun(), before) << "nothing is laid out per change";
    engine->Step();
    EXPECT_EQ(engine->Ui().LayoutsRun(), before + 1);
    // The pass itself resized the title and the footer. If those writes asked for a layout again,
    // each frame would cause the next one and the counter would keep rising.
    engine->StepFrames(3);
    EXPECT_EQ(engine->Ui().LayoutsRun(), before + 1) << "frames without changes lay out nothing";
}

TEST_F(UiLayoutTest, TheLayoutFollowsEveryChangeToTheTreeBetweenPasses) {
    // A column of 10 px rows; what the layout walks is kept between passes, so each change to
    // the tree below must be seen by the next pass.
    Ref<RectTransform> column = Child(canvasObject, "Column", {200, 200});
    Ref<VerticalLayoutGroup> group = column->Owner().AddComponent<VerticalLayoutGroup>();
    group->childForceExpandHeight = false;
    // Returns the object and not its rectangle, because the changes below act on objects: they
    // deactivate, move and destroy them.
    auto row = [&](const std::string& name) {
        Ref<RectTransform> rect = Child(column->OwnerRef(), name);
        rect->Owner().AddComponent<LayoutElement>()->preferredHeight = 10;
        return rect->OwnerRef();
    };
    Ref<SceneObject> a = row("A"), b = row("B"), c = row("C");
    engine->Step();
    // Offsets from the column's top of its active children, by name.
    auto offsets = [&] {
        std::map<std::string, float> out;
        const Rect outer = ScreenRect(*column);
        for (Ref<SceneObject> child : column->Owner().Children())
            if (child->ActiveSelf()) {
                // An inactive child is still listed by Children() and keeps a rectangle, so it
                // must be filtered out above or its old place would show up in the map.
                const Rect inner = ScreenRect(*child->GetComponent<RectTransform>());
                out[child->Name()] = outer.y + outer.height - (inner.y + inner.height);
            }
        return out;
    };
    // An ASSERT, because the changes below build on this starting state and their expected maps
    // would mean nothing without it.
    ASSERT_EQ(offsets(), (std::map<std::string, float>{{"A", 0}, {"B", 10}, {"C", 20}}));

    struct Change {
        const char* label;
        std::function<void()> make;
        // Holds the complete set of active rows and not just the moved ones, so a row that should
        // have left the column fails the comparison as much as one at a wrong offset.
        std::map<std::string, float> expected;
    };
    // Declared outside the table because the lambdas capture it by reference; it stays empty until
    // the first change runs.
    Ref<SceneObject> d;
    // The entries run in order on the same tree and add up. When B comes back, A is destroyed and
    // C is elsewhere, so B takes offset 0 again ahead of D: it kept its place among the siblings
    // while inactive.
    const Change changes[] = {
        {"a row added", [&] { d = row("D"); }, {{"A", 0}, {"B", 10}, {"C", 20}, {"D", 30}}},
        {"a row deactivated", [&] { b->SetActive(false); }, {{"A", 0}, {"C", 10}, {"D", 20}}},
        {"a row moved to another parent", [&] { c->SetParent(canvasObject); }, {{"A", 0}, {"D", 10}}},
        {"a row destroyed", [&] { engine->DestroyImmediate(a); }, {{"D", 0}}},
        {"a row activated again", [&] { b->SetActive(true); }, {{"B", 0}, {"D", 10}}},
        {"a row's element destroyed, another added",
         [&] {
             engine->DestroyImmediate(b->GetComponent<LayoutElement>());
             // The new element asks for 30 where the old one asked for 10. D at 30 shows that the
             // pass read the new element; D at 10 would mean that values of the destroyed one were
             // still in use.
             b->AddComponent<LayoutElement>()->preferredHeight = 30;
         },
         {{"B", 0}, {"D", 30}}},
    };
    for (const Change& change : changes) {
        change.make();
        // Makes sure a pass runs for the column whatever the change itself marks. What is tested
        // is that this pass walks the current children and elements, not that each kind of change
        // requests a layout.
        column->MarkDirty();
        engine->Step();
        EXPECT_EQ(offsets(), change.expected) << change.label;
    }
}

TEST_F(UiLayoutTest, APassAfterAFewChangesLaysOutWhatAFullLayoutWould) {
    // A fitted column of rows (one ignores layout), a row of cells that stretch, and a grid under
    // a panel with stretched anchors. Each change is laid out by the pass that reads only what was
    // marked; a full layout afterwards must find nothing to move.
    Ref<RectTransform> column = Child(canvasObject, "Column", {300, 0});
    Ref<VerticalLayoutGroup> columnGroup = column->Owner().AddComponent<VerticalLayoutGroup>();
    // Keeps each row at its preferred height, so a change to one row shifts those after it but
    // does not resize them. The column named Shared further down covers the other case.
    columnGroup->childForceExpandHeight = false;
    columnGroup->spacing = 2;
    column->Owner().AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    std::vector<Ref<LayoutElement>> rows;
    for (int i = 0; i < 6; ++i) {
        Ref<RectTransform> rect = Child(column->OwnerRef(), "Row" + std::to_string(i));
        rows.push_back(rect->Owner().AddComponent<LayoutElement>());
        rows.back()->preferredHeight = float(10 + i);
    }
    Ref<RectTransform> cells = Child(column->OwnerRef(), "Cells", {300, 40});
    cells->Owner().AddComponent<HorizontalLayoutGroup>();
    std::vector<Ref<LayoutElement>> cellElements;
    for (int i = 0; i < 3; ++i) {
        cellElements.push_back(Child(cells->OwnerRef(), "Cell" + std::to_string(i))->Owner().AddComponent<LayoutElement>());
        // The cells flex by 1, 2 and 3, so their shares of the row's width differ and a change to
        // one cell resizes its siblings as well.
        cellElements.back()->flexibleWidth = float(1 + i);
    }
    Ref<RectTransform> panel = Child(canvasObject, "Panel", {400, 300});
    Ref<RectTransform> gridRect = Child(panel->OwnerRef(), "Grid");
    gridRect->SetAnchorMin({0, 0});
    gridRect->SetAnchorMax({1, 1});
    // With stretched anchors and a zero size delta the grid is exactly as large as the panel.
    // Resizing the panel therefore resizes the grid, though no value of the grid's own rectangle
    // changes.
    gridRect->SetSizeDelta({0, 0});
    Ref<GridLayoutGroup> grid = gridRect->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = {50, 40};
    for (int i = 0; i < 7; ++i) Child(gridRect->OwnerRef(), "Tile" + std::to_string(i));
    // A column of a fixed height whose rows share what is left over: a change to its last row
    // moves and resizes the rows before it too.
    Ref<RectTransform> shared = Child(canvasObject, "Shared", {100, 200});
    shared->Owner().AddComponent<VerticalLayoutGroup>();
    std::vector<Ref<LayoutElement>> sharedRows;
    for (int i = 0; i < 3; ++i) {
        sharedRows.push_back(Child(shared->OwnerRef(), "Share" + std::to_string(i))->Owner().AddComponent<LayoutElement>());
        // Three rows asking for 20 leave 200 - 60 = 140 px to share. When the last one later asks
        // for 90, only 70 are left, so the two rows before it shrink although nothing marked them.
        sharedRows.back()->preferredHeight = 20;
    }
    engine->Step();

    // One object's result: the rectangle's values as the group writes them, and the transform's
    // local position that follows from them. Keeping both catches a pass that updates the
    // rectangle but leaves the transform behind.
    struct Placed {
        glm::vec2 anchorMin, anchorMax, position, size;
        glm::vec3 local;
        // Compares floats exactly. A partial pass has to reach the same values as a full layout,
        // with no tolerance for small drift.
        bool operator==(const Placed&) const = default;
    };
    auto snapshot = [&] {
        std::map<std::string, Placed> out;
        // Walks the whole tree under the canvas, inactive objects included. Results are keyed by
        // path, so siblings need distinct names; two with the same name would share an entry and
        // hide each other.
        std::vector<Ref<SceneObject>> stack{canvasObject};
        while (!stack.empty()) {
            Ref<SceneObject> object = stack.back();
            stack.pop_back();
            if (Ref<RectTransform> r = object->GetComponent<RectTransform>())
                out[object->Path()] = {r->anchorMin, r->anchorMax, r->anchoredPosition, r->sizeDelta,
                                       object->GetTransform().LocalPosition()};
            for (Ref<SceneObject> child : object->Children()) stack.push_back(child);
        }
        return out;
    };
    struct Change {
        const char* label;
        std::function<void()> make;
    };
    // The changes add up: each starts from the tree the earlier ones left. Most write a field and
    // then mark the rectangle, while those that go through a rectangle setter rely on the setter
    // to mark it.
    const Change changes[] = {
        {"a row grows", [&] { rows[2]->preferredHeight = 30; rows[2]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"a row shrinks back", [&] { rows[2]->preferredHeight = 12; rows[2]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"a row's width asked for", [&] { rows[0]->minWidth = 500; rows[0]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"a row ignores layout", [&] { rows[3]->ignoreLayout = true; rows[3]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"the row takes part again", [&] { rows[3]->ignoreLayout = false; rows[3]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"a row moved by a script", [&] { rows[4]->Owner().GetComponent<RectTransform>()->SetAnchoredPosition({77, -5}); }},
        {"a row resized by a script", [&] { rows[5]->Owner().GetComponent<RectTransform>()->SetSizeDelta({20, 90}); }},
        {"a row's pivot set by a script", [&] { rows[1]->Owner().GetComponent<RectTransform>()->SetPivot({0.2f, 0.7f}); }},
        {"a cell flexes more", [&] { cellElements[1]->flexibleWidth = 5; cellElements[1]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"a cell asks for a height", [&] { cellElements[0]->preferredHeight = 70; cellElements[0]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"the group's spacing", [&] { columnGroup->spacing = 9; column->MarkDirty(); }},
        {"the panel resized, stretching the grid", [&] { panel->SetSizeDelta({120, 300}); }},
        {"a tile moved by a script", [&] { gridRect->Owner().Children()[3]->GetComponent<RectTransform>()->SetAnchoredPosition({1, 1}); }},
        {"the grid's cells grow", [&] { grid->cellSize = {80, 20}; gridRect->MarkDirty(); }},
        {"a row added", [&] { Child(column->OwnerRef(), "Added")->Owner().AddComponent<LayoutElement>()->preferredHeight = 44; }},
        {"a row deactivated", [&] {
             rows[1]->Owner().SetActive(false);
             column->MarkDirty();
         }},
        {"a row gains a child stretched over it", [&] {
             // Row 2 has no layout group, so this child is sized by its anchors alone. The next
             // change grows the same row, and the pass must carry the new size on to the child.
             Ref<RectTransform> inner = Child(rows[2]->OwnerRef(), "Inner");
             inner->SetAnchorMin({0, 0});
             inner->SetAnchorMax({1, 1});
             inner->SetPivot({0, 0});
             inner->SetSizeDelta({-4, -4});
         }},
        {"that row grows under its child", [&] { rows[2]->preferredHeight = 33; rows[2]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"a row above it grows", [&] { rows[0]->preferredHeight = 17; rows[0]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"two rows change at once",
         [&] {
             // Marks rows near both ends of the column in the same frame, so one pass has to
             // handle two separate starting points within a single group.
             rows[0]->preferredHeight = 3;
             rows[5]->preferredHeight = 60;
             rows[0]->Owner().GetComponent<RectTransform>()->MarkDirty();
             rows[5]->Owner().GetComponent<RectTransform>()->MarkDirty();
         }},
        {"the column stops sizing its rows", [&] { columnGroup->childControlHeight = false; column->MarkDirty(); }},
        {"a row the column does not size resized by a script", [&] { rows[4]->Owner().GetComponent<RectTransform>()->SetSizeDelta({20, 55}); }},
        {"the column sizes its rows again", [&] { columnGroup->childControlHeight = true; column->MarkDirty(); }},
        {"a row grows once more", [&] { rows[4]->preferredHeight = 41; rows[4]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"the last row grows", [&] { rows[5]->preferredHeight = 8; rows[5]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"the spacing changed as a late row grows", [&] {
             // The spacing is written without marking the column; only row 5 is marked. The gaps
             // above that row shrink from 9 to 4 as well, so a pass that began at the marked row
             // would leave the earlier rows in their old places.
             columnGroup->spacing = 4;
             rows[5]->preferredHeight = 12;
             rows[5]->Owner().GetComponent<RectTransform>()->MarkDirty();
         }},
        {"the last shared row grows", [&] { sharedRows[2]->preferredHeight = 90; sharedRows[2]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"a shared row asks for less", [&] { sharedRows[1]->preferredHeight = 5; sharedRows[1]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.label);
        change.make();
        engine->Step();
        const auto afterPass = snapshot();
        // Marking the canvas object makes the next layout cover everything below it, and calling
        // Layout() directly runs it without another frame. It also gives the next change a fully
        // laid out tree to start from, even after a failure here.
        engine->Ui().MarkDirty(*canvasObject);
        engine->Ui().Layout();
        EXPECT_TRUE(afterPass == snapshot()) << "a full layout moved something the pass left";
    }
}

TEST_F(UiLayoutTest, TransformsReadAfterAPassFollowTheirRectanglesWhateverWasReadBefore) {
    // A fitted column pivoted at its bottom, so that every row moves when one grows; each row has
    // a rectangle stretched over it and a plain object on it. Everything is read after every
    // change (which keeps each world pose cached), then compared with where the rectangles alone
    // put it.
    Ref<RectTransform> column = Child(canvasObject, "Column", {300, 0});
    column->SetPivot({0.5f, 0.0f});
    Ref<VerticalLayoutGroup> group = column->Owner().AddComponent<VerticalLayoutGroup>();
    group->childForceExpandHeight = false;
    column->Owner().AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    std::vector<Ref<LayoutElement>> rows;
    std::vector<Ref<SceneObject>> objects;
    for (int i = 0; i < 4; ++i) {
        Ref<RectTransform> row = Child(column->OwnerRef(), "Row" + std::to_string(i));
        rows.push_back(row->Owner().AddComponent<LayoutElement>());
        rows.back()->preferredHeight = float(10 + i);
        Ref<RectTransform> inner = Child(row->OwnerRef(), "Inner");
        inner->SetAnchorMin({0, 0});
        inner->SetAnchorMax({1, 1});
        inner->SetSizeDelta({-4, -4});
        // Has no rectangle of its own, so no layout ever places it. It can only end up right if
        // its world position is refreshed when the row above it moves.
        Ref<SceneObject> mark = SceneObject::Create("Mark", row->OwnerRef());
        mark->GetTransform().SetLocalPosition({3, 4, 0});
        // Each row is stored before the two objects on it. Going forward thus reads parents first,
        // and going backward reads children first.
        objects.insert(objects.end(), {row->OwnerRef(), inner->OwnerRef(), mark});
    }
    // Where the rectangles put an object, reading no transform under the canvas but plain ones.
    auto fromRectangles = [](const SceneObject& object) {
        glm::vec2 at{0.0f};
        for (Ref<SceneObject> o = object.Self(); o; o = o->Parent()) {
            Ref<RectTransform> rect = o->GetComponent<RectTransform>();
            // Sums local offsets up to the root, which equals the world position only because
            // nothing here is rotated or scaled. The root canvas has a rectangle but no parent to
            // be placed in, so its transform is used, as for the plain objects.
            at += rect && o->Parent() ? rect->LocalPlace(rect->ParentRect()) : glm::vec2(o->GetTransform().LocalPosition());
        }
        return at;
    };
    // In turn objects under a row first (a read must not count on the row having been read before
    // it) and rows first (the first row read places its siblings).
    bool underFirst = true;
    auto expectPlaced = [&] {
        auto expect = [&](const Ref<SceneObject>& object) {
            ExpectNear(glm::vec2(object->GetTransform().Position()), fromRectangles(*object), object->Path().c_str());
        };
        if (underFirst)
            std::ranges::for_each(std::views::reverse(objects), expect);
        else
            std::ranges::for_each(objects, expect);
        // The order flips on every call, so each change is checked in one order only: the first
        // layout with the objects under the rows first, the first change with the rows first, and
        // so on.
        underFirst = !underFirst;
    };
    engine->Step();
    expectPlaced();
    // Kept from before the changes to show that a reference taken early still works after later
    // passes. Row 2 stays in the column throughout; row 3 is the one that moves away.
    Transform& written = rows[2]->Owner().GetTransform();
    struct Change {
        const char* label;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a row grows", [&] { rows[1]->preferredHeight = 25; rows[1]->Owner().GetComponent<RectTransform>()->MarkDirty(); }},
        {"the column widens, stretching what is on its rows", [&] { column->SetSizeDelta({340, column->sizeDelta.y}); }},
        {"two passes before anything is read", [&] {
             rows[0]->preferredHeight = 30;
             rows[0]->Owner().GetComponent<RectTransform>()->MarkDirty();
             // This extra step, followed by the one in the loop, gives two passes with no
             // transform read between them. What the first pass left to be placed must survive the
             // second.
             engine->Step();
             rows[3]->preferredHeight = 5;
             rows[3]->Owner().GetComponent<RectTransform>()->MarkDirty();
         }},
        {"a row moved to the canvas", [&] {
             // Row 3 takes its inner rectangle and its mark along. The expected positions need no
             // special case, since they are computed by following Parent() from each object. The
             // column is marked because it now has one row fewer.
             rows[3]->Owner().SetParent(canvasObject, false);
             column->MarkDirty();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.label);
        change.make();
        engine->Step();
        expectPlaced();
    }
    // A script's write to a transform the pass left to be placed stands; the next pass that moves
    // its rectangle places it again.
    rows[0]->preferredHeight = 12;
    rows[0]->Owner().GetComponent<RectTransform>()->MarkDirty();
    engine->Step();
    // No transform was read since the step, so this row may still be waiting to be placed. The
    // write must settle that: a placement made later, on the read below, would replace (1, 2).
    written.SetLocalPosition({1, 2, 0});
    EXPECT_EQ(glm::vec2(written.Position()), glm::vec2(written.Parent()->Position()) + glm::vec2(1, 2));
    // Row 0 grows from 12 to 14 and the fitted column with it, so row 2 lies 2 px further from the
    // column's top. That changes its rectangle, and the script's (1, 2) must give way to the laid
    // out place.
    rows[0]->preferredHeight = 14;
    rows[0]->Owner().GetComponent<RectTransform>()->MarkDirty();
    engine->Step();
    expectPlaced();
}

TEST_F(UiLayoutTest, WhenAnObjectsFirstRectangleIsDestroyedTheOneLaidOutPlacesIt) {
    Ref<RectTransform> column = Child(canvasObject, "Column", {200, 200});
    column->Owner().AddComponent<VerticalLayoutGroup>()->childForceExpandHeight = false;
    Ref<LayoutElement> first = Child(column->OwnerRef(), "First")->Owner().AddComponent<LayoutElement>();
    first->preferredHeight = 10;
    Ref<RectTransform> row = Child(column->OwnerRef(), "Row");
    row->Owner().AddComponent<LayoutElement>()->preferredHeight = 10;
    // A second rectangle on the same object. It has to exist before the first is destroyed, so
    // that the object is never without one and the group can go on with this one.
    Ref<RectTransform> second = row->Owner().AddComponent<RectTransform>();
    engine->DestroyImmediate(row);
    // Lays out once with only the second rectangle left. The change and step after it then test a
    // pass over an already known tree, not just the first one after the destruction.
    engine->Step();
    first->preferredHeight = 30;
    first->Owner().GetComponent<RectTransform>()->MarkDirty();
    engine->Step();
    // Measured from the column's top down to the pivot: 30 px of the first row, then the part of
    // this 10 px row above its pivot. With a pivot of 0.5 that is -35.
    EXPECT_FLOAT_EQ(second->anchoredPosition.y, -30 - 10 * (1 - second->pivot.y)) << "the group placed it";
    // The transform must take its place from the surviving rectangle. If it were still tied to the
    // destroyed one, the anchored position above could be right while the object stayed where it
    // was.
    EXPECT_FLOAT_EQ(second->Owner().GetTransform().LocalPosition().y, second->LocalPlace(column->GetRect()).y)
        << "and its transform followed";
}

TEST_F(UiLayoutTest, AGridFillsRowsFromItsStartCorner) {
    Ref<RectTransform> grid = Child(canvasObject, "Grid", {230, 300});
    grid->SetPivot({0, 1});
    Ref<GridLayoutGroup> layout = grid->Owner().AddComponent<GridLayoutGroup>();
    layout->cellSize = {100, 50};
    layout->spacing = {10, 5};
    layout->paddingLeft = 10;
    layout->constraint = GridConstraint::FixedColumnCount;
    layout->constraintCount = 2;
    std::vector<Ref<RectTransform>> cells;
    // The cells start at 1 x 1, so the width of 100 checked below can only come from the grid's
    // cell size.
    for (int i = 0; i < 5; ++i) cells.push_back(Child(grid->OwnerRef(), "Cell" + std::to_string(i), {1, 1}));
    engine->Step();
    const Rect origin = ScreenRect(*grid);
    auto cellAt = [&](int i) {
        const Rect r = ScreenRect(*cells[i]);
        return glm::vec2(r.x - origin.x, origin.y + origin.height - (r.y + r.height));  // from the upper left
    };
    ExpectNear(cellAt(0), {10, 0}, "cell 0");
    // The second column starts after the padding, one cell and one gap: 10 + 100 + 10 = 120. Rows
    // are 50 + 5 = 55 apart, so cell 4, first in the third row, is at 110.
    ExpectNear(cellAt(1), {120, 0}, "cell 1");
    ExpectNear(cellAt(2), {10, 55}, "cell 2");
    ExpectNear(cellAt(4), {10, 110}, "cell 4");
    EXPECT_FLOAT_EQ(cells[3]->Size().x, 100);

    layout->startCorner = GridCorner::UpperRight;
    grid->MarkDirty();
    engine->Step();
    // Only the filling order is mirrored. The block of two columns stays where it was, so cell 0
    // takes the place cell 1 had at 120, not the grid's right edge, which would be 230 - 100 =
    // 130.
    ExpectNear(cellAt(0), {120, 0}, "from the right");
}

TEST_F(UiLayoutTest, CanvasGroupsCombineUnlessTheyIgnoreTheirParents) {
    Ref<RectTransform> panel = Child(canvasObject, "Panel");
    Ref<CanvasGroup> outer = panel->Owner().AddComponent<CanvasGroup>();
    outer->alpha = 0.5f;
    outer->interactable = false;
    Ref<RectTransform> item = Child(panel->OwnerRef(), "Item");
    Ref<CanvasGroup> inner = item->Owner().AddComponent<CanvasGroup>();
    inner->alpha = 0.5f;
    // The alphas multiply along the parents: 0.5 * 0.5 = 0.25. No step is needed, as the answers
    // are worked out from the groups' current fields when asked.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(item->Owner()), 0.25f);
    // One group that is not interactable is enough to switch off everything below it, though the
    // item's own group was left at its default.
    EXPECT_FALSE(CanvasGroup::IsInteractable(item->Owner()));
    EXPECT_TRUE(CanvasGroup::BlocksRaycasts(item->Owner()));
    // Stops the walk at the item's own group, so the panel's alpha and its interactable flag no
    // longer count: alpha is back to 0.5 and the item reacts again.
    inner->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(item->Owner()), 0.5f);
    EXPECT_TRUE(CanvasGroup::IsInteractable(item->Owner()));
    inner->blocksRaycasts = false;
    EXPECT_FALSE(CanvasGroup::BlocksRaycasts(item->Owner()));
}

TEST_F(UiLayoutTest, NestedCanvasesSortWithTheirParentUnlessTheyOverride) {
    canvas->sortingOrder = 3;
    Ref<SceneObject> popup = SceneObject::Create("Popup", canvasObject);
    Ref<Canvas> nested = popup->AddComponent<Canvas>();
    // Differs from the parent's 3 so that the result shows which canvas supplied the order. The
    // value is stored but has no effect until overrideSorting is set.
    nested->sortingOrder = 10;
    EXPECT_FALSE(nested->IsRootCanvas());
    EXPECT_EQ(nested->EffectiveSortingOrder(), 3);
    nested->overrideSorting = true;
    EXPECT_EQ(nested->EffectiveSortingOrder(), 10);
    // Nested canvases are listed along with root ones, and destroying the object takes its canvas
    // off the list at once, without a step.
    EXPECT_EQ(engine->Ui().Canvases().size(), 2u);
    engine->DestroyImmediate(popup);
    EXPECT_EQ(engine->Ui().Canvases().size(), 1u);
}

TEST_F(UiLayoutTest, BadValuesFromATemplateLayOutSanely) {
    // NaN is not JSON; the kinds refuse it. What a template can hold that is bad: negative sizes.
    auto asset = ObjectTemplate::Parse(R"({"name": "Window", "components": [{"type": "Canvas"},
        {"type": "VerticalLayoutGroup", "fields": {"spacing": -50, "paddingTop": -10}}],
      "children": [
        {"name": "A", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [-100, -100]}},
                                     {"type": "LayoutElement", "fields": {"minHeight": -5, "preferredHeight": 1e30}}]},
        {"name": "B", "components": [{"type": "RectTransform"}]}]})",
                                       "window.template.json");
    ASSERT_TRUE(asset) << asset.Error();
    // Finite values whose sums overflow: a grid of huge cells, a row with huge spacing.
    auto grid = ObjectTemplate::Parse(R"({"name": "Grid", "components": [{"type": "Canvas"},
        {"type": "GridLayoutGroup", "fields": {"cellSize": [2e38, 10], "constraint": "FixedColumnCount",
                                               "constraintCount": 2}}],
      "children": [{"name": "A", "components": [{"type": "RectTransform"}]},
                   {"name": "B", "components": [{"type": "RectTransform"}]}]})",
                                      "grid.template.json");
    // Three children have two gaps between them, and 2 * 3e38 = 6e38 is past the largest float,
    // about 3.4e38. Two columns of 2e38 in the grid above overflow in the same way.
    auto row = ObjectTemplate::Parse(R"({"name": "Row", "components": [{"type": "Canvas"},
        {"type": "HorizontalLayoutGroup", "fields": {"spacing": 3e38}}],
      "children": [{"name": "A", "components": [{"type": "RectTransform"}]},
                   {"name": "B", "components": [{"type": "RectTransform"}]},
                   {"name": "C", "components": [{"type": "RectTransform"}]}]})",
                                     "row.template.json");
    // Parsing must accept these templates, since each number alone fits a float. Coping with their
    // sums is left to the layout, which is what this test is about.
    ASSERT_TRUE(grid) << grid.Error();
    ASSERT_TRUE(row) << row.Error();
    const Ref<SceneObject> windows[] = {Instantiate(*asset), Instantiate(*grid), Instantiate(*row)};
    engine->StepFrames(2);
    for (const Ref<SceneObject>& window : windows)
        for (const Ref<SceneObject>& child : window->Children()) {
            const glm::vec2 size = child->GetComponent<RectTransform>()->Size();
            // Rejects infinity as well as NaN, which appears as soon as two infinite sums are
            // subtracted. Position is checked apart from size, because a child of normal size can
            // still be put at an endless offset.
            EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y)) << window->Name() << "/" << child->Name();
            const glm::vec3 position = child->GetTransform().Position();
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y))
                << window->Name() << "/" << child->Name();
        }
    // 1e39 is valid JSON and fits a double but not a float, so it has to be refused while parsing,
    // unlike the 1e30 above, before it can become infinity in a component.
    EXPECT_FALSE(ObjectTemplate::Parse(R"({"name": "W", "components": [{"type": "RectTransform",
        "fields": {"pivot": [1e39, 0]}}]})",
                                       "w"))
        << "a float that is not one is refused";
}

}  // namespace
}  // namespace Vela::Engine::Testing
