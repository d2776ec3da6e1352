// Scene-object conveniences on a real engine, frame by frame on the virtual clock.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerNames.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "util/ExtensionMethod.h"
#include "util/GameUtils.h"
#include "util/MultiKeyDictionary.h"
#include "util/SceneObjectExtension.h"

namespace Vela::Tool {
namespace {

using Engine::CanvasGroup;
using Engine::LogCapture;
using Engine::Ref;
using Engine::SceneObject;
using Strings = std::vector<std::string>;

// Gives each test an engine whose clock moves only when the test steps it, so deferred destruction
// and tweens can be checked frame by frame. The tests build small object trees with Make, call one
// helper, then compare the state of the tree or the captured log with what the helper promises.
class UtilSceneObjects : public Engine::Testing::EngineTest {
protected:
    // Layer names are global and outlive the engine of one test. Without the reset, the name given
    // to layer 12 further down would still be there for the tests that run next.
    ~UtilSceneObjects() override { Engine::LayerNames::Reset(); }
    // With the default empty parent the object has no parent; otherwise it becomes a child of the
    // given one.
    Ref<SceneObject> Make(std::string name, Ref<SceneObject> parent = {}) {
        return SceneObject::Create(std::move(name), parent);
    }
};

// With a parent, the copy takes the parent's layer and its local pose is reset: position 0, scale
// 1, no rotation. The template's pose, layer and place in the tree differ from what is expected,
// so a value carried over would show.
TEST_F(UtilSceneObjects, AddChildAttachesACopyWithAZeroPose) {
    Ref<SceneObject> parent = Make("parent");
    parent->SetLayer(7);
    parent->GetTransform().SetLocalPose(glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0), glm::vec3(2));
    Ref<SceneObject> templ = Make("item");
    templ->GetTransform().SetLocalPose(glm::vec3(1, 2, 3), Engine::Transform::EulerToQuat({0, 90, 0}),
                                       glm::vec3(3));
    Make("inner", templ);

    Ref<SceneObject> copy = ExtensionMethod::AddChild(parent, templ);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Name(), "item(Clone)");
    EXPECT_EQ(copy->Parent(), parent);
    EXPECT_EQ(copy->Layer(), 7);
    EXPECT_EQ(copy->GetTransform().LocalPosition(), glm::vec3(0));
    EXPECT_EQ(copy->GetTransform().LocalScale(), glm::vec3(1));
    EXPECT_EQ(copy->GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
    // A zero local position puts the copy at the parent's own position, whatever the parent's
    // scale of 2: 5 + 2 * 0 = 5.
    EXPECT_EQ(copy->GetTransform().Position(), glm::vec3(5, 0, 0));
    EXPECT_TRUE(copy->FindChild("inner"));

    // Without a parent there is nothing to align to, so the copy keeps the template's position of
    // (1, 2, 3). A missing template gives an empty reference.
    Ref<SceneObject> loose = ExtensionMethod::AddChild({}, templ);
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->Parent());
    EXPECT_EQ(loose->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(ExtensionMethod::AddChild(parent, {}));
}

// The children leave the list at once, so a caller can refill it in the same frame and count only
// the new ones. The objects themselves live until the frame ends.
TEST_F(UtilSceneObjects, DestroyChildrenDetachesAtOnceAndDestroysAtTheFrameEnd) {
    Ref<SceneObject> list = Make("list");
    // These references do not keep the objects alive: each turns false once its object is
    // destroyed, which is what the second loop relies on.
    std::vector<Ref<SceneObject>> items = {Make("a", list), Make("b", list), Make("c", list)};
    ExtensionMethod::DestroyChildren(list);
    EXPECT_EQ(list->ChildCount(), 0u);
    for (const Ref<SceneObject>& item : items) EXPECT_TRUE(item) << "alive until the end of the frame";
    engine->Step();
    for (const Ref<SceneObject>& item : items) EXPECT_FALSE(item);
    // An empty parent is accepted; the test only needs the call to return.
    ExtensionMethod::DestroyChildren({});
}

// The helper returns a group the object already has, adds one where there is none, and remembers
// the answer per object. An empty object gets an empty reference.
TEST_F(UtilSceneObjects, CanvasGroupIsFoundAddedAndRemembered) {
    Ref<SceneObject> bare = Make("bare");
    Ref<SceneObject> owning = Make("owning");
    Ref<CanvasGroup> own = owning->AddComponent<CanvasGroup>();

    Ref<CanvasGroup> added = ExtensionMethod::GetCanvasGroup(bare);
    ASSERT_TRUE(added);
    EXPECT_EQ(bare->GetComponents<CanvasGroup>().size(), 1u);
    EXPECT_EQ(ExtensionMethod::GetCanvasGroup(bare), added);
    EXPECT_EQ(bare->GetComponents<CanvasGroup>().size(), 1u) << "remembered, not added again";
    EXPECT_EQ(ExtensionMethod::GetCanvasGroup(owning), own);
    EXPECT_FALSE(ExtensionMethod::GetCanvasGroup({}));

    // A group destroyed behind the map's back is replaced, not handed out dead.
    engine->DestroyImmediate(Ref<Engine::Object>(added));
    // The remembered entry now refers to a destroyed group, so the lookup must check that it is
    // alive before returning it, and add a new group otherwise.
    Ref<CanvasGroup> again = ExtensionMethod::GetCanvasGroup(bare);
    ASSERT_TRUE(again);
    EXPECT_NE(again, added);

    ExtensionMethod::SetAlpha(bare, 0.25f);
    EXPECT_EQ(again->alpha, 0.25f);
    // Alpha is clamped to at most 1, so 3 is stored as 1.
    ExtensionMethod::SetAlpha(bare, 3);
    EXPECT_EQ(again->alpha, 1);
    LogCapture log;
    // NaN passes through ordinary comparisons, so clamping alone would not catch it. It is refused
    // with one error, and the alpha set before stays.
    ExtensionMethod::SetAlpha(bare, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(again->alpha, 1);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 1u);
}

// The dictionary is shared by the whole process, so entries of destroyed objects would pile up
// unless they are dropped as new ones come in.
TEST_F(UtilSceneObjects, CanvasGroupDictDropsDestroyedObjects) {
    // Groups remembered by earlier tests would count towards the limit below, so the test starts
    // from an empty dictionary.
    ExtensionMethod::CanvasGroupDict().clear();
    for (int round = 0; round < 20; ++round) {
        std::vector<Ref<SceneObject>> made;
        for (int i = 0; i < 50; ++i) {
            made.push_back(Make("item"));
            ExtensionMethod::GetCanvasGroup(made.back());
        }
        for (const Ref<SceneObject>& object : made) engine->DestroyImmediate(Ref<Engine::Object>(object));
    }
    // The limit leaves room for dead entries that wait for a later cleanup: 20 rounds of 50 make
    // 1000, and at most 200 may remain.
    EXPECT_LE(ExtensionMethod::CanvasGroupDict().size(), 200u) << "1000 groups made, all destroyed";
}

// The panel starts without a group, so the fade has to add one before it can run. The clock is
// virtual, which makes the frame counts below exact enough to tell halfway from finished.
TEST_F(UtilSceneObjects, DOAlphaFadesTheGroup) {
    Ref<SceneObject> panel = Make("panel");
    bool done = false;
    Engine::Tween fade = ExtensionMethod::DOAlpha(panel, 0, 0.5f);
    fade.OnComplete([&] { done = true; });
    Ref<CanvasGroup> group = panel->GetComponent<CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_TRUE(fade.IsActive());
    // 15 frames of 1/60 s are 0.25 s, half of the 0.5 s fade, so alpha must lie strictly between
    // its two ends.
    engine->StepFrames(15, 1.0 / 60);
    EXPECT_GT(group->alpha, 0.0f);
    EXPECT_LT(group->alpha, 1.0f);
    // 30 more frames bring the total to 0.75 s, past the end. Alpha must then be exactly 0 and the
    // completion callback must have run.
    engine->StepFrames(30, 1.0 / 60);
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_TRUE(done);

    LogCapture log;
    // A missing object and a NaN target each return an inactive tween and log one error, so a
    // caller can still use the returned value.
    EXPECT_FALSE(ExtensionMethod::DOAlpha({}, 1, 1).IsActive());
    EXPECT_FALSE(ExtensionMethod::DOAlpha(panel, std::numeric_limits<float>::quiet_NaN(), 1).IsActive());
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 2u);
    // The target is clamped to 1 as in SetAlpha. Ten frames are about 0.17 s, enough for the 0.1 s
    // fade to finish.
    ExtensionMethod::DOAlpha(panel, 7, 0.1f);
    engine->StepFrames(10, 1.0 / 60);
    EXPECT_EQ(group->alpha, 1.0f) << "clamped";
}

// Each parser ignores surrounding white space and returns no value on bad input, with one error
// per failure. Callers must therefore test the result and not wait for an exception.
TEST_F(UtilSceneObjects, ValueParsingThrowsNothing) {
    LogCapture log;
    EXPECT_EQ(ExtensionMethod::ToInt(" -12 "), -12);
    EXPECT_EQ(ExtensionMethod::ToUint("4294967295"), 4294967295u);
    EXPECT_EQ(ExtensionMethod::ToFloat("2.5e1"), 25.0f);
    EXPECT_EQ(ExtensionMethod::ToBool("False"), false);
    EXPECT_EQ(ExtensionMethod::ToBool(" TRUE "), true);
    // Checked before the bad inputs, because the six errors counted below must come from those
    // alone.
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(ExtensionMethod::ToInt("1.5"), std::nullopt);
    // One more than the largest 32-bit unsigned value: it must be refused, not wrapped to 0. The
    // same goes for -1, which must not become 4294967295.
    EXPECT_EQ(ExtensionMethod::ToUint("4294967296"), std::nullopt);
    EXPECT_EQ(ExtensionMethod::ToUint("-1"), std::nullopt);
    EXPECT_EQ(ExtensionMethod::ToFloat("nan"), std::nullopt);
    // Only the words true and false count, in any case of letters; "yes" and "1" are refused.
    EXPECT_EQ(ExtensionMethod::ToBool("yes"), std::nullopt);
    EXPECT_EQ(ExtensionMethod::ToBool("1"), std::nullopt);
    const Strings errors = log.Messages(Engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[0], "ToInt: \"1.5\" is not in the right form");
}

TEST_F(UtilSceneObjects, RandomItemPicksEveryElementAndRefusesAnEmptyList) {
    const std::vector<int> list = {1, 2, 3};
    std::map<int, int> seen;
    // With even odds, the chance that 300 draws miss a given one of three items is (2/3)^300, so a
    // failure here points to the range of the index and not to bad luck.
    for (int i = 0; i < 300; ++i) {
        const int* item = ExtensionMethod::RandomItem(std::span<const int>(list));
        ASSERT_NE(item, nullptr);
        ++seen[*item];
    }
    EXPECT_EQ(seen.size(), 3u);
    LogCapture log;
    // The result is a pointer so that an empty list can answer null; callers must check it before
    // reading.
    EXPECT_EQ(ExtensionMethod::RandomItem(std::span<const int>()), nullptr);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error), (Strings{"RandomItem: the list is empty"}));
}

// The walk stops at any object that already has the wanted layer and does not look below it. Here
// b is on 9, so b1 keeps 3, while a and a1 both move.
TEST_F(UtilSceneObjects, SetLayerRecursivelySkipsSubtreesAlreadyOnTheLayer) {
    Ref<SceneObject> root = Make("root");
    Ref<SceneObject> a = Make("a", root), a1 = Make("a1", a);
    Ref<SceneObject> b = Make("b", root), b1 = Make("b1", b);
    b->SetLayer(9);  // already there: b1 stays where it is
    b1->SetLayer(3);
    SceneObjectExtension::SetLayerRecursively(root, 9);
    EXPECT_EQ((std::vector<int>{root->Layer(), a->Layer(), a1->Layer(), b->Layer(), b1->Layer()}),
              (std::vector<int>{9, 9, 9, 9, 3}));

    // The name must be registered before it is looked up. "UI" below needs no such step and
    // resolves to layer 5.
    Engine::LayerNames::SetName(12, "NavMesh");
    SceneObjectExtension::SetLayerRecursively(a, "NavMesh");
    EXPECT_EQ(a1->Layer(), 12);
    SceneObjectExtension::SetLayerRecursively(a, "UI");
    EXPECT_EQ(a1->Layer(), 5);

    LogCapture log;
    // An unknown name and the numbers just outside 0 to 31 each log one error and leave the layer
    // as it was.
    SceneObjectExtension::SetLayerRecursively(a, "NoSuchLayer");
    SceneObjectExtension::SetLayerRecursively(a, 32);
    SceneObjectExtension::SetLayerRecursively(a, -1);
    EXPECT_EQ(a->Layer(), 5);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 3u);
}

// Only objects that carry the component change layer. Asking for the base type Renderer also finds
// a MeshRenderer, and inactive objects are included, so "hidden" moves while the root and "plain"
// stay on 0.
TEST_F(UtilSceneObjects, SetLayerInChildrenByComponentKind) {
    Ref<SceneObject> root = Make("root");
    Ref<SceneObject> lit = Make("lit", root), plain = Make("plain", root), hidden = Make("hidden", root);
    lit->AddComponent<Engine::MeshRenderer>();
    hidden->AddComponent<Engine::MeshRenderer>();
    hidden->SetActive(false);
    GameUtils::SetLayerInChildren<Engine::Renderer>(root, 11);
    EXPECT_EQ(root->Layer(), 0);
    EXPECT_EQ(lit->Layer(), 11);
    EXPECT_EQ(plain->Layer(), 0);
    EXPECT_EQ(hidden->Layer(), 11);
}

// Unlike the layer helper above, this one leaves inactive parts alone. The object "under" is not
// switched off itself, but its parent is, so its renderer stays enabled. The root's own renderer
// is included.
TEST_F(UtilSceneObjects, SetRendererEnabledRecursiveTouchesTheActivePartOnly) {
    Ref<SceneObject> root = Make("root");
    Ref<SceneObject> shown = Make("shown", root), off = Make("off", root), under = Make("under", off);
    auto r1 = shown->AddComponent<Engine::MeshRenderer>();
    auto r2 = under->AddComponent<Engine::MeshRenderer>();
    auto r0 = root->AddComponent<Engine::MeshRenderer>();
    off->SetActive(false);
    SceneObjectExtension::SetRendererEnabledRecursive(root, false);
    EXPECT_FALSE(r0->Enabled());
    EXPECT_FALSE(r1->Enabled());
    EXPECT_TRUE(r2->Enabled());
    SceneObjectExtension::SetRendererEnabledRecursive(root, true);
    EXPECT_TRUE(r1->Enabled());
}

TEST_F(UtilSceneObjects, PrintAllPropertyInfoLogsEveryProperty) {
    // The line break in the name must be printed as a backslash and an n, or one property would
    // spread over two lines of the log.
    Ref<SceneObject> object = Make("line\nbreak");
    object->SetLayer(4);
    LogCapture log;
    GameUtils::PrintAllPropertyInfo(object);
    const Strings errors = log.Messages(Engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    const std::string& text = errors[0];
    EXPECT_TRUE(text.starts_with("PrintAllPropertyInfo >> SceneObject:\n")) << text;
    // Each text starts with a line break, so it matches only at the start of a line and not inside
    // another property.
    for (const char* line :
         {"\nlayer:4", "\nactiveSelf:True", "\nchildCount:0", "\nparent:null", "\nname:line\\nbreak"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    // A missing object still logs its heading, with null in place of the type and no properties
    // after it.
    GameUtils::PrintAllPropertyInfo({});
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).back(), "PrintAllPropertyInfo >> null:");
}

TEST_F(UtilSceneObjects, RaycastGoesFromStartTowardsEnd) {
    Ref<SceneObject> wall = Make("wall");
    wall->GetTransform().SetPosition({0, 0, 10});
    wall->SetLayer(9);
    // The box is 2 deep around z = 10, so its near face is at z = 9, which is the distance
    // expected below.
    wall->AddComponent<Engine::BoxCollider>()->size = glm::vec3(4, 4, 2);
    Engine::RaycastHit hit;
    // The end only gives the direction: the reach is the distance.
    ASSERT_TRUE(GameUtils::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100));
    EXPECT_FLOAT_EQ(hit.distance, 9);
    EXPECT_EQ(hit.collider->OwnerRef(), wall);
    // A reach of 8.5 ends short of the face at 9.
    EXPECT_FALSE(GameUtils::Raycast({0, 0, 0}, {0, 0, 1}, hit, 8.5f));
    EXPECT_FALSE(GameUtils::Raycast({0, 0, 20}, {0, 0, 30}, hit, 100));
    // The last argument is a bit mask of layers: bit 8 leaves out the wall on layer 9, bit 9 lets
    // it in.
    EXPECT_FALSE(GameUtils::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << 8));
    EXPECT_TRUE(GameUtils::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << 9));
    // Equal points give no direction, so the call reports no hit.
    EXPECT_FALSE(GameUtils::Raycast({0, 0, 0}, {0, 0, 0}, hit, 100)) << "no direction";
}

// Indexing creates a missing row, while ContainsKey and Find only look. Count is the number of
// rows, not of stored values.
TEST(UtilMultiKeyDictionary, RowsAppearOnFirstAccess) {
    MultiKeyDictionary<int, std::string, float> table;
    EXPECT_FALSE(table.ContainsKey(1, "a"));
    EXPECT_EQ(table.Count(), 0u);
    table[1]["a"] = 2.5f;
    EXPECT_TRUE(table.ContainsKey(1, "a"));
    EXPECT_FALSE(table.ContainsKey(1, "b"));
    EXPECT_FALSE(table.ContainsKey(2, "a"));
    EXPECT_EQ(table.Count(), 1u) << "asking makes no row";
    // Even a read through the index adds a row, so a lookup that must not change the table has to
    // use ContainsKey or Find.
    EXPECT_TRUE(table[3].empty());
    EXPECT_EQ(table.Count(), 2u) << "indexing does";
    ASSERT_NE(table.Find(1, "a"), nullptr);
    EXPECT_EQ(*table.Find(1, "a"), 2.5f);
    EXPECT_TRUE(table.Remove(1, "a"));
    EXPECT_FALSE(table.Remove(1, "a"));
    // Once its last value is removed, row 1 no longer counts as present.
    EXPECT_FALSE(table.ContainsKey(1));
}

}  // namespace
}  // namespace Vela::Tool
