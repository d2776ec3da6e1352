#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

#include <algorithm>
#include <stdexcept>

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, CallbacksComeInTheDocumentedOrder) {
    SceneObject* object = SceneObject::Create("Hero");
    object->AddComponent<Recorder>();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.create", "r.enable"));

    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.start", "r.update", "r.late"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.update", "r.late"));

    engine->Destroy(object);
    EXPECT_THAT(TakeJournal(), IsEmpty()) << "destroy is deferred to the end of the frame";
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.update", "r.late", "r.disable", "r.destroy"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), IsEmpty());
}

TEST_F(LifecycleTest, AllStartsOfAFrameRunBeforeAnyUpdate) {
    SceneObject* a = SceneObject::Create("A");
    a->AddComponent<Recorder>()->tag = "a";
    SceneObject* b = SceneObject::Create("B");
    b->AddComponent<Recorder>()->tag = "b";
    TakeJournal();
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("a.start", "b.start", "a.update", "b.update", "a.late", "b.late"));
}

TEST_F(LifecycleTest, AComponentAddedDuringAnUpdateStartsNextFrame) {
    struct Spawner : Component {
        bool spawned = false;
        void OnUpdate() override {
            if (spawned) return;
            spawned = true;
            Owner().AddComponent<Recorder>();
        }
    };
    SceneObject::Create("Spawner")->AddComponent<Spawner>();
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.create", "r.enable"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.start", "r.update", "r.late"));
}

TEST_F(LifecycleTest, DeactivationDisablesAndReactivationEnablesWithoutASecondStart) {
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* child = SceneObject::Create("Child", &parent->GetTransform());
    child->AddComponent<Recorder>();
    engine->Step();
    TakeJournal();

    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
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
    SceneObject* object = SceneObject::Create("Hidden");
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
    SceneObject* object = SceneObject::Create("Pair");
    auto* a = object->AddComponent<Recorder>();
    a->tag = "a";
    object->AddComponent<Recorder>()->tag = "b";
    engine->Step();
    TakeJournal();
    a->SetEnabled(false);
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("a.disable", "b.update", "b.late"));
}

TEST_F(LifecycleTest, RefsTurnNullAfterDestroyAndSlotReuseDoesNotRevive) {
    SceneObject* object = SceneObject::Create("Doomed");
    Recorder* recorder = object->AddComponent<Recorder>();
    Ref<SceneObject> objectRef(object);
    Ref<Recorder> componentRef(recorder);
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
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
}

TEST_F(LifecycleTest, DestroyImmediateRunsTheCallbacksAtOnce) {
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* child = SceneObject::Create("Child", &parent->GetTransform());
    child->AddComponent<Recorder>();
    Ref<SceneObject> childRef(child);
    TakeJournal();
    engine->DestroyImmediate(parent);
    EXPECT_THAT(TakeJournal(), ElementsAre("r.disable", "r.destroy"));
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_EQ(SceneObject::Find("Parent"), nullptr);
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
    SceneObject* object = SceneObject::Create("Keeper");
    Recorder* recorder = object->AddComponent<Recorder>();
    engine->Step();
    TakeJournal();
    engine->Destroy(recorder);
    EXPECT_EQ(object->GetComponent<Recorder>(), recorder) << "still there until the end of the frame";
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.update", "r.late", "r.disable", "r.destroy"));
    EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(SceneObject::Find("Keeper"), nullptr);
}

TEST_F(LifecycleTest, DestroyingTwiceInOneFrameDestroysOnce) {
    SceneObject* object = SceneObject::Create("Twice");
    object->AddComponent<Recorder>();
    engine->Destroy(object);
    engine->Destroy(object);
    engine->Step();
    std::vector<std::string> journal = TakeJournal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r.destroy"), 1);
}

TEST_F(LifecycleTest, AThrowingCallbackIsLoggedAndTheFrameGoesOn) {
    struct Faulty : Component {
        void OnUpdate() override { throw std::runtime_error("broken update"); }
    };
    SceneObject::Create("Faulty")->AddComponent<Faulty>();
    SceneObject::Create("Fine")->AddComponent<Recorder>();
    LogCapture capture;
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("r.create", "r.enable", "r.start", "r.update", "r.late"));
    std::vector<std::string> errors = capture.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("broken update"));
}

TEST_F(LifecycleTest, FindsByNameAndByPathAmongActiveObjects) {
    SceneObject* ui = SceneObject::Create("UIRoot");
    SceneObject* camera = SceneObject::Create("Camera", &ui->GetTransform());
    SceneObject* hidden = SceneObject::Create("Hidden", &ui->GetTransform());
    hidden->SetActive(false);

    EXPECT_EQ(SceneObject::Find("UIRoot"), ui);
    EXPECT_EQ(SceneObject::Find("Camera"), camera);
    EXPECT_EQ(SceneObject::Find("UIRoot/Camera"), camera);
    EXPECT_EQ(SceneObject::Find("/UIRoot/Camera"), camera);
    EXPECT_EQ(SceneObject::Find("Camera/UIRoot"), nullptr);
    EXPECT_EQ(SceneObject::Find("Hidden"), nullptr);
    EXPECT_EQ(ui->GetTransform().FindChild("Hidden"), &hidden->GetTransform())
        << "a transform's own child lookup sees inactive children";
}

}  // namespace
}  // namespace Vela::Engine::Testing
