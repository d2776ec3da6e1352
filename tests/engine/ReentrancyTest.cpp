// Callbacks that change the scene while the engine is walking it.

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>

#include "EngineFixture.h"
#include "TestAssembly.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTemplate.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Runs a test-supplied action from one of its callbacks.
class Actor : public Component {
public:
    static constexpr std::string_view kTypeName = "Actor";
    std::function<void(Actor&)> onUpdate, onDisable, onDestroy, onStart;
    void OnStart() override {
        if (onStart) onStart(*this);
    }
    void OnUpdate() override {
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

const bool kTypes = AddTestTypes([](TypeRegistry& registry) { registry.Add<Actor, Component>().Updates(); });

class ReentrancyTest : public EngineTest {
protected:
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
    a->onUpdate = [target = Ref<Actor>(b)](Actor& self) {
        if (target) self.Owner().GetEngine().DestroyImmediate(target->Owner());
    };
    engine->Step();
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
    a->Invoke([] { throw 42; }, 0.0);
    LogCapture capture;
    engine->Step();
    std::vector<std::string> errors = capture.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << "the invoke ended with its component";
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
    EXPECT_THAT(journal, ::testing::Contains("parent.destroy"));
    EXPECT_THAT(journal, ::testing::Contains("child.destroy"));
    EXPECT_EQ(engine->Roots().size(), 0u);
}

TEST_F(ReentrancyTest, DestructionCallbacksMayCreateAndDestroyObjects) {
    Actor* a = Make("a");
    a->onDestroy = [](Actor&) { SceneObject::Create("spawned-while-dying"); };
    Actor* b = Make("b");
    b->onDestroy = [](Actor& self) { self.Owner().GetEngine().Destroy(self.Owner()); };
    engine->Destroy(a->Owner());
    engine->Destroy(b->Owner());
    engine->Step();
    EXPECT_NE(SceneObject::Find("spawned-while-dying"), nullptr);
    EXPECT_EQ(SceneObject::Find("a"), nullptr);
    EXPECT_EQ(SceneObject::Find("b"), nullptr);
}

TEST_F(ReentrancyTest, ADisableCallbackThatShowsTheObjectAgainWins) {
    Actor* a = Make("a");
    engine->Step();
    a->onDisable = [](Actor& self) {
        self.onDisable = nullptr;
        self.Owner().SetActive(true);
    };
    a->Owner().SetActive(false);
    EXPECT_TRUE(a->Owner().ActiveSelf());
    EXPECT_TRUE(a->IsActiveAndEnabled());
    TakeJournal();
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("a.update"));
}

TEST_F(ReentrancyTest, AStartMayCloneItsOwnObject) {
    Actor* a = Make("a");
    a->onStart = [](Actor& self) {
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
    a->onDestroy = [&](Actor&) {
        // Looking things up during teardown finds nothing that is half gone: the child that goes
        // with this object is no longer found.
        ++lookups;
        foundDuringTeardown = SceneObject::Find("b");
    };
    Make("b", a->OwnerRef());
    ASSERT_NE(SceneObject::Find("b"), nullptr);
    engine.reset();
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(foundDuringTeardown, nullptr);
}

}  // namespace
}  // namespace Vela::Engine::Testing
