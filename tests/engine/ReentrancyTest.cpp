// Callbacks that change the scene while the engine is walking it.

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>

#include "EngineFixture.h"
#include "TestAssembly.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Runs a test-supplied action from one of its callbacks.
class Actor : public Component {
public:
    static constexpr std::string_view kTypeName = "Actor";
    // Actions may be left unset, and calling an empty std::function throws, so each callback tests
    // its own first.
    std::function<void(Actor&)> onUpdate, onEnable, onDisable, onDestroy, onStart;
    void OnEnable() override {
        if (onEnable) onEnable(*this);
    }
    void OnStart() override {
        if (onStart) onStart(*this);
    }
    void OnUpdate() override {
        // The entry is written before the action runs, as the action may destroy this object and
        // its name with it.
        Journal().push_back(Owner().Name() + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override {
        if (onDisable) onDisable(*this);
    }
    void OnDestroy() override {
        Journal().push_back(Owner().Name() + ".destroy");
        if (onDestroy) onDestroy(*this);
    }
};

// Runs during static initialisation, before any test, so that Actor and its per-frame update are
// on record in time; the constant exists only to hold that call.
const bool kTypes = AddTestTypes([](TypeRegistry& registry) { registry.Add<Actor, Component>().Updates(); });

class ReentrancyTest : public EngineTest {
protected:
    // The raw pointer does not keep track of the object: it dangles once the object is destroyed.
    // Tests that look afterwards hold a Ref, which turns false.
    Actor* Make(const std::string& name, Ref<SceneObject> parent = {}) {
        return SceneObject::Create(name, parent)->AddComponent<Actor>().Get();
    }
};

TEST_F(ReentrancyTest, AnUpdateMayDestroyOtherObjectsAtOnce) {
    Actor* a = Make("a");
    Actor* b = Make("b");
    Make("c");
    engine->Step();
    TakeJournal();
    // The action runs again in the next step, when b is gone. The captured Ref tests false then,
    // where a raw pointer would be left dangling.
    a->onUpdate = [target = Ref<Actor>(b)](Actor& self) {
        if (target) self.Owner().GetEngine().DestroyImmediate(target->Owner());
    };
    engine->Step();
    // b dies before its turn and gets no update in the same step, and removing it must not make
    // the walk skip c.
    EXPECT_THAT(TakeJournal(), ElementsAre("a.update", "b.destroy", "c.update"));
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("a.update", "c.update"));
}

TEST_F(ReentrancyTest, AnUpdateMayDestroyItsOwnObjectAtOnce) {
    Actor* a = Make("a");
    Make("b");
    engine->Step();
    TakeJournal();
    a->onUpdate = [](Actor& self) { self.Owner().GetEngine().DestroyImmediate(self.Owner()); };
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("a.update", "a.destroy", "b.update"));
}

TEST_F(ReentrancyTest, ACallbackThatDestroysItselfAndThenThrowsIsLogged) {
    Actor* a = Make("a");
    engine->Step();
    a->onUpdate = [](Actor& self) {
        self.Owner().GetEngine().DestroyImmediate(self.Owner());
        throw std::runtime_error("gone and failed");
    };
    // This invoke is due in the same step but must not run: the update destroys its component
    // first, which leaves a single error.
    a->Invoke([] { throw 42; }, 0.0);
    LogCapture capture;
    engine->Step();
    std::vector<std::string> errors = capture.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << "the invoke ended with its component";
    // The object is gone by the time the failure is logged, and the message names the callback
    // alone. The live component in the second half is named together with its object.
    EXPECT_EQ(errors[0], "gone and failed (OnUpdate)");

    Actor* b = Make("b");
    b->Invoke([] { throw 42; }, 0.0);
    engine->Step();
    EXPECT_TRUE(capture.Contains("invoke failed: unknown exception (Actor on b)"));
}

TEST_F(ReentrancyTest, DestroyingAParentFromItsChildsUpdate) {
    Actor* parent = Make("parent");
    Actor* child = Make("child", parent->OwnerRef());
    engine->Step();
    TakeJournal();
    child->onUpdate = [target = Ref<Actor>(parent)](Actor& self) {
        if (target) self.Owner().GetEngine().DestroyImmediate(target->Owner());
    };
    engine->Step();
    std::vector<std::string> journal = TakeJournal();
    // Contains leaves the order between parent and child open.
    EXPECT_THAT(journal, ::testing::Contains("parent.destroy"));
    EXPECT_THAT(journal, ::testing::Contains("child.destroy"));
    EXPECT_EQ(engine->Roots().size(), 0u);
}

TEST_F(ReentrancyTest, DestructionCallbacksMayCreateAndDestroyObjects) {
    Actor* a = Make("a");
    a->onDestroy = [](Actor&) { SceneObject::Create("spawned-while-dying"); };
    Actor* b = Make("b");
    // b asks for its own destruction while it is already being destroyed; the second request must
    // change nothing.
    b->onDestroy = [](Actor& self) { self.Owner().GetEngine().Destroy(self.Owner()); };
    engine->Destroy(a->Owner());
    engine->Destroy(b->Owner());
    engine->Step();
    EXPECT_NE(SceneObject::Find("spawned-while-dying"), nullptr);
    EXPECT_EQ(SceneObject::Find("a"), nullptr);
    EXPECT_EQ(SceneObject::Find("b"), nullptr);
}

TEST_F(ReentrancyTest, ADestructionTakesItsWholeSubtreeWhateverItsCallbacksMove) {
    // A pool taking an item back in OnDestroy, and a live object adopted into the dying one: both
    // moves are refused, so no freed object stays in a live tree.
    Ref<SceneObject> pool = SceneObject::Create("Pool");
    Ref<SceneObject> other = SceneObject::Create("Other");
    Actor* list = Make("List");
    Ref<SceneObject> item = Make("Item", list->OwnerRef())->OwnerRef();
    // Both flags start true, so the test also fails if a callback never runs.
    bool itemMoved = true, otherMoved = true;
    list->onDisable = [&](Actor& self) { otherMoved = other->SetParent(self.OwnerRef()); };
    list->onDestroy = [&](Actor&) { itemMoved = item->SetParent(pool); };
    engine->DestroyImmediate(list->OwnerRef());
    EXPECT_FALSE(itemMoved);
    EXPECT_FALSE(otherMoved);
    EXPECT_FALSE(item);
    EXPECT_TRUE(pool->Children().empty());
    EXPECT_FALSE(other->Parent());
    EXPECT_EQ(other->Path(), "Other");
}

TEST_F(ReentrancyTest, ADyingChildMayDestroyItsParentAndAnEnablingChildItsSibling) {
    Actor* parent = Make("Parent");
    Actor* child = Make("Child", parent->OwnerRef());
    Ref<SceneObject> parentObject = parent->OwnerRef(), childObject = child->OwnerRef();
    // Destroying the parent from here reaches the child again, though its destruction is already
    // under way.
    child->onDisable = [&](Actor&) { engine->DestroyImmediate(parentObject); };
    engine->DestroyImmediate(childObject);
    EXPECT_FALSE(parentObject);
    EXPECT_FALSE(childObject);

    Ref<SceneObject> folder = SceneObject::Create("Folder");
    // The children are made under a hidden parent, so their enable callbacks wait for
    // SetActive(true) and onEnable can be set first.
    folder->SetActive(false);
    Actor* first = Make("First", folder);
    Ref<SceneObject> second = Make("Second", folder)->OwnerRef();
    first->onEnable = [&](Actor&) { engine->DestroyImmediate(second); };
    folder->SetActive(true);
    EXPECT_FALSE(second);
    EXPECT_TRUE(first->IsActiveAndEnabled());
    EXPECT_EQ(folder->Children().size(), 1u);
}

TEST_F(ReentrancyTest, ADisableCallbackThatShowsTheObjectAgainWins) {
    Actor* a = Make("a");
    engine->Step();
    a->onDisable = [](Actor& self) {
        // The action clears itself so that a later disable does not show the object again.
        self.onDisable = nullptr;
        self.Owner().SetActive(true);
    };
    a->Owner().SetActive(false);
    EXPECT_TRUE(a->Owner().ActiveSelf());
    EXPECT_TRUE(a->IsActiveAndEnabled());
    TakeJournal();
    engine->Step();
    // One entry, not two, shows that activating it again inside the hide did not enlist the
    // component twice.
    EXPECT_THAT(TakeJournal(), ElementsAre("a.update"));
}

TEST_F(ReentrancyTest, AStartMayCloneItsOwnObject) {
    Actor* a = Make("a");
    a->onStart = [](Actor& self) {
        // The copy is named a(Clone), so this test would keep a copy that carries the action from
        // cloning itself in turn.
        if (self.Owner().Name() == "a") Instantiate(self.Owner());
    };
    engine->StepFrames(2);
    Ref<SceneObject> clone = SceneObject::Find("a(Clone)");
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetComponent<Actor>(), nullptr) << "the copy has its own component";
}

TEST_F(ReentrancyTest, TheEngineTearsDownWithCallbacksThatReachForIt) {
    Actor* a = Make("a");
    int lookups = 0;
    Ref<SceneObject> foundDuringTeardown;
    // Starting at true proves the lookup ran and answered false; the empty Ref above cannot prove
    // that, hence the count of lookups.
    bool assetFound = true;
    a->onDestroy = [&](Actor&) {
        // Looking things up during teardown finds nothing that is half gone: the child that goes
        // with this object is no longer found. The assets are still there to ask.
        ++lookups;
        foundDuringTeardown = SceneObject::Find("b");
        assetFound = Engine::Instance().Assets().Exists("nothing.txt");
    };
    Make("b", a->OwnerRef());
    ASSERT_NE(SceneObject::Find("b"), nullptr);
    // The engine is torn down here and not left to the fixture, because the callback writes to
    // locals that must still be alive.
    engine.reset();
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(foundDuringTeardown, nullptr);
    EXPECT_FALSE(assetFound);
}

}  // namespace
}  // namespace Vela::Engine::Testing
