/*
 * Steps an engine and compares the callbacks that components received with the expected sequence.
 * Recorder components write tagged entries to a journal, and TakeJournal hands over the entries
 * and empties it, so each expectation covers just what happened since the previous call. Small
 * local component types add the cases a Recorder cannot show: adding a component during an update,
 * throwing from one, and counting per-frame calls. Tests of destruction rely on Destroy taking
 * effect at the end of a step, while DestroyImmediate acts within the call.
 */
#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "TestAssembly.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

#include <algorithm>
#include <stdexcept>

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LifecycleTest : public EngineTest {};

// Adds a recorder to its own object during its first update.
struct Spawner : Component {
    static constexpr std::string_view kTypeName = "Spawner";
    // Without this flag each update would add another Recorder and the journal of the second frame
    // would change.
    bool spawned = false;
    void OnUpdate() override {
        if (spawned) return;
        spawned = true;
        Owner().AddComponent<Recorder>();
    }
};

struct Faulty : Component {
    static constexpr std::string_view kTypeName = "Faulty";
    void OnUpdate() override { throw std::runtime_error("broken update"); }
};

// Counts its per-frame calls; which of them it gets is what its registration declared.
struct Counter : Component {
    static constexpr std::string_view kTypeName = "Counter";
    int fixed = 0, updates = 0, late = 0;
    void OnFixedUpdate() override { ++fixed; }
    void OnUpdate() override { ++updates; }
    void OnLateUpdate() override { ++late; }
};
struct FixedCounter : Counter {
    static constexpr std::string_view kTypeName = "FixedCounter";
};

// Registration decides which per-frame calls a type gets. Counter overrides three callbacks but
// declares only late updates; FixedCounter adds fixed updates and inherits the late ones from its
// base.
const bool kTypes = AddTestTypes([](TypeRegistry& registry) {
    registry.Add<Spawner, Component>().Updates();
    registry.Add<Faulty, Component>().Updates();
    registry.Add<Counter, Component>().LateUpdates();
    registry.Add<FixedCounter, Counter>().FixedUpdates();
});

TEST_F(LifecycleTest, CallbacksComeInTheDocumentedOrder) {
    Ref<SceneObject> object = SceneObject::Create("Hero");
    object->AddComponent<Recorder>();
    // Create and enable run inside AddComponent; start waits for the next step.
    EXPECT_THAT(TakeJournal(), ElementsAre("r.create", "r.enable"));

    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.start", "r.update", "r.late"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.update", "r.late"));

    engine->Destroy(object);
    EXPECT_THAT(TakeJournal(), IsEmpty()) << "destroy is deferred to the end of the frame";
    engine->Step();
    // The doomed object still gets its update and late update in this frame, then disable comes
    // before destroy.
    EXPECT_THAT(TakeJournal(), ElementsAre("r.update", "r.late", "r.disable", "r.destroy"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), IsEmpty());
}

TEST_F(LifecycleTest, AllStartsOfAFrameRunBeforeAnyUpdate) {
    Ref<SceneObject> a = SceneObject::Create("A");
    a->AddComponent<Recorder>()->tag = "a";
    Ref<SceneObject> b = SceneObject::Create("B");
    b->AddComponent<Recorder>()->tag = "b";
    // Drops the create and enable entries, which were written before the tags "a" and "b" were
    // set.
    TakeJournal();
    engine->Step();
    // Phases run across all objects: every start, then every update, then every late update,
    // rather than one object at a time.
    EXPECT_THAT(TakeJournal(), ElementsAre("a.start", "b.start", "a.update", "b.update", "a.late", "b.late"));
}

TEST_F(LifecycleTest, AComponentAddedDuringAnUpdateStartsNextFrame) {
    SceneObject::Create("Spawner")->AddComponent<Spawner>();
    engine->Step();
    // The new Recorder is created and enabled within the Spawner's update, but does not join the
    // frame already under way.
    EXPECT_THAT(TakeJournal(), ElementsAre("r.create", "r.enable"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.start", "r.update", "r.late"));
}

TEST_F(LifecycleTest, DeactivationDisablesAndReactivationEnablesWithoutASecondStart) {
    Ref<SceneObject> parent = SceneObject::Create("Parent");
    Ref<SceneObject> child = SceneObject::Create("Child", parent);
    child->AddComponent<Recorder>();
    // Lets start run now, so that a repeated start after reactivation would show in the journal.
    engine->Step();
    TakeJournal();

    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    // The child keeps its own flag while the parent is off; that is why switching the parent back
    // on is enough to enable it again.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_THAT(TakeJournal(), ElementsAre("r.disable"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), IsEmpty()) << "an inactive object gets no updates";

    parent->SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("r.enable"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.update", "r.late"));
}

TEST_F(LifecycleTest, AComponentCreatedOnAnInactiveObjectStartsOnlyOnceShown) {
    Ref<SceneObject> object = SceneObject::Create("Hidden");
    // Must come before AddComponent; on an active object the component would be enabled at once.
    object->SetActive(false);
    object->AddComponent<Recorder>();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.create"));
    engine->StepFrames(3);
    EXPECT_THAT(TakeJournal(), IsEmpty());
    object->SetActive(true);
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.enable", "r.start", "r.update", "r.late"));
}

TEST_F(LifecycleTest, DisablingOneComponentLeavesTheOthers) {
    Ref<SceneObject> object = SceneObject::Create("Pair");
    auto a = object->AddComponent<Recorder>();
    a->tag = "a";
    object->AddComponent<Recorder>()->tag = "b";
    engine->Step();
    TakeJournal();
    a->SetEnabled(false);
    engine->Step();
    // Component "a" gets neither update nor late update, while "b" on the same object runs on.
    EXPECT_THAT(TakeJournal(), ElementsAre("a.disable", "b.update", "b.late"));
}

TEST_F(LifecycleTest, RefsTurnNullAfterDestroyAndSlotReuseDoesNotRevive) {
    Ref<SceneObject> object = SceneObject::Create("Doomed");
    Ref<Recorder> recorder = object->AddComponent<Recorder>();
    Ref<SceneObject> objectRef(object);
    Ref<Recorder> componentRef(recorder);
    // A Ref converted to the base type must turn null together with the others.
    Ref<Component> baseRef = componentRef;

    engine->Destroy(object);
    EXPECT_TRUE(objectRef) << "still alive until the end of the frame";
    engine->Step();
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(baseRef);
    EXPECT_EQ(objectRef, nullptr);

    // New objects may take the freed slots; the old handles stay null.
    for (int i = 0; i < 4; ++i) SceneObject::Create("Other")->AddComponent<Recorder>();
    // A handle has to tell the old occupant of a slot from a new one; if it went by the slot
    // alone, it would now point to an unrelated object.
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
}

TEST_F(LifecycleTest, DestroyImmediateRunsTheCallbacksAtOnce) {
    Ref<SceneObject> parent = SceneObject::Create("Parent");
    Ref<SceneObject> child = SceneObject::Create("Child", parent);
    child->AddComponent<Recorder>();
    Ref<SceneObject> childRef(child);
    TakeJournal();
    // No step follows: callbacks, the child's removal and the loss of the name are checked
    // straight after the call.
    engine->DestroyImmediate(parent);
    EXPECT_THAT(TakeJournal(), ElementsAre("r.disable", "r.destroy"));
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_EQ(SceneObject::Find("Parent"), nullptr);
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
    Ref<SceneObject> object = SceneObject::Create("Keeper");
    Ref<Recorder> recorder = object->AddComponent<Recorder>();
    engine->Step();
    TakeJournal();
    engine->Destroy(recorder);
    // A deferred destroy leaves lookup untouched until the frame ends, so code in the same frame
    // can still reach the component.
    EXPECT_EQ(object->GetComponent<Recorder>(), recorder) << "still there until the end of the frame";
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.update", "r.late", "r.disable", "r.destroy"));
    EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
    // Only the component goes; its object stays findable by name.
    EXPECT_NE(SceneObject::Find("Keeper"), nullptr);
}

TEST_F(LifecycleTest, ADeferredDestroyMarksTheComponentAtOnce) {
    Ref<SceneObject> object = SceneObject::Create("Marked");
    Ref<Recorder> recorder = object->AddComponent<Recorder>();
    Ref<Recorder> other = object->AddComponent<Recorder>();
    engine->Step();
    engine->Destroy(recorder);
    // The mark is set by the call itself, although the Ref stays valid and lookup still finds the
    // component. Code that must skip doomed components has to ask for the mark.
    EXPECT_TRUE(recorder->IsDestroying()) << "gone for scripts from the call on";
    EXPECT_FALSE(other->IsDestroying());
    EXPECT_EQ(object->GetComponent<Recorder>(), recorder) << "found until the end of the frame";
    engine->Step();
    EXPECT_FALSE(recorder);
    EXPECT_FALSE(other->IsDestroying());
}

TEST_F(LifecycleTest, DestroyingTwiceInOneFrameDestroysOnce) {
    Ref<SceneObject> object = SceneObject::Create("Twice");
    object->AddComponent<Recorder>();
    engine->Destroy(object);
    // The second request reaches an object already waiting for destruction and must not run its
    // callbacks again.
    engine->Destroy(object);
    engine->Step();
    std::vector<std::string> journal = TakeJournal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r.destroy"), 1);
}

TEST_F(LifecycleTest, PerFrameCallsAreTheOnesTheTypeDeclared) {
    Ref<Counter> late = SceneObject::Create("Late")->AddComponent<Counter>();
    Ref<FixedCounter> fixed = SceneObject::Create("Fixed")->AddComponent<FixedCounter>();
    engine->SetFixedDeltaTime(0.02);
    // A zero-length frame still has a late update, so the count below is 1 + 5 = 6.
    engine->Step(0.0);  // the first frame: starts
    // 0.25 / 0.02 is 12.5, so twelve whole fixed steps run and half a step of time is left over.
    engine->StepFrames(5, 0.05);  // 0.25 s of game time: 12 fixed steps of 0.02 s
    EXPECT_EQ(late->updates, 0) << "overrides alone join no list";
    EXPECT_EQ(late->fixed, 0);
    EXPECT_EQ(late->late, 6);
    EXPECT_EQ(fixed->late, 6) << "declarations are inherited";
    EXPECT_EQ(fixed->fixed, 12);
    EXPECT_EQ(fixed->updates, 0);

    // A stall does not snowball: at most a bounded number of fixed steps per frame.
    fixed->fixed = 0;
    // Without a higher limit the 5.0 s frame could be shortened before it reaches the cap on fixed
    // steps.
    engine->SetMaximumDeltaTime(10);
    // 5.0 s is worth 250 fixed steps of 0.02 s, but the count ends at the cap.
    engine->Step(5.0);
    EXPECT_EQ(fixed->fixed, Engine::kMaxFixedStepsPerFrame);
    // A frame of one fixed step adds exactly one call; a backlog carried over would have added
    // more.
    engine->Step(0.02);
    EXPECT_EQ(fixed->fixed, Engine::kMaxFixedStepsPerFrame + 1) << "and the rest is dropped, not caught up";
}

TEST_F(LifecycleTest, AThrowingCallbackIsLoggedAndTheFrameGoesOn) {
    // Created before the Recorder, so the throw comes ahead of the Recorder's update in the same
    // phase.
    SceneObject::Create("Faulty")->AddComponent<Faulty>();
    SceneObject::Create("Fine")->AddComponent<Recorder>();
    LogCapture capture;
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.create", "r.enable", "r.start", "r.update", "r.late"));
    std::vector<std::string> errors = capture.Messages(LogLevel::Error);
    // Asserted rather than expected, because the next line reads the first element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("broken update"));
}

TEST_F(LifecycleTest, FindsByNameAndByPathAmongActiveObjects) {
    Ref<SceneObject> ui = SceneObject::Create("UIRoot");
    Ref<SceneObject> camera = SceneObject::Create("Camera", ui);
    Ref<SceneObject> hidden = SceneObject::Create("Hidden", ui);
    hidden->SetActive(false);

    EXPECT_EQ(SceneObject::Find("UIRoot"), ui);
    // A bare name matches at any depth, a path has to follow parent to child, and a leading slash
    // is accepted. Inactive objects are not found this way.
    EXPECT_EQ(SceneObject::Find("Camera"), camera);
    EXPECT_EQ(SceneObject::Find("UIRoot/Camera"), camera);
    EXPECT_EQ(SceneObject::Find("/UIRoot/Camera"), camera);
    EXPECT_EQ(SceneObject::Find("Camera/UIRoot"), nullptr);
    EXPECT_EQ(SceneObject::Find("Hidden"), nullptr);
    EXPECT_EQ(ui->FindChild("Hidden"), hidden) << "an object's own child lookup sees inactive children";
}

}  // namespace
}  // namespace Vela::Engine::Testing
