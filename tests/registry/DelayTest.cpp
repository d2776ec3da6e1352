// The Delay component on the real engine: hidden for its delay, shown, hidden again.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestAssembly.h"
#include "engine/core/TypeRegistry.h"
#include "registry/Delay.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"

namespace Vela {
namespace {

using Engine::SceneObject;
// (time, active) at each change of an object's active flag.
using Changes = std::vector<std::pair<double, bool>>;

// Counts the life-cycle calls of the object it sits on.
class EnableProbe : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "EnableProbe";
    int enables = 0;
    int updates = 0;
    void OnEnable() override { ++enables; }
    void OnUpdate() override { ++updates; }
};

const bool kTypes = Testing::AddTestTypes(
    [](Engine::TypeRegistry& registry) { registry.Add<EnableProbe, Engine::Component>().Updates(); });

class DelayTest : public ::testing::Test {
protected:
    // Frames of a quarter second: exact in binary, so times compare exactly.
    static constexpr double kFrame = 0.25;

    Delay* AddDelay(SceneObject& object, float delayTime, float autoStopTime) {
        Delay* delay = object.AddComponent<Delay>().Get();
        delay->delayTime = delayTime;
        delay->autoStopTime = autoStopTime;
        return delay;
    }
    // Steps to `until` and returns the times at which the object's active flag changed.
    Changes ActiveChanges(SceneObject& object, double until) {
        Changes changes;
        bool last = object.ActiveSelf();
        while (engine.Time() < until) {
            engine.Step(kFrame);
            if (object.ActiveSelf() != last) changes.emplace_back(engine.Time(), last = object.ActiveSelf());
        }
        return changes;
    }

    Engine::LogCapture log;
    Engine::Engine engine;
};

TEST_F(DelayTest, HiddenAtOnceShownAfterTheDelayHiddenAgainAfterAutoStop) {
    Engine::Ref<Engine::SceneObject> object = SceneObject::Create("Effect");
    Delay* delay = AddDelay(*object, 1, 2);
    EXPECT_TRUE(object->ActiveSelf());  // creation and its enabling leave it alone

    engine.Frame();  // first frame at t = 0
    EXPECT_FALSE(object->ActiveSelf());
    EXPECT_FLOAT_EQ(delay->counter, 1);

    EXPECT_EQ(ActiveChanges(*object, 6), (Changes{{1.0, true}, {3.0, false}}));
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
}

TEST_F(DelayTest, StaysShownWithoutAutoStopAndEveryNewEnablingRestartsTheCycle) {
    Engine::Ref<Engine::SceneObject> object = SceneObject::Create("Banner");
    AddDelay(*object, 0.5, 0);
    engine.Frame();
    EXPECT_EQ(ActiveChanges(*object, 3), (Changes{{0.5, true}}));

    object->SetActive(false);
    object->SetActive(true);  // t = 3: a new cycle, hidden at once
    EXPECT_FALSE(object->ActiveSelf());
    EXPECT_EQ(ActiveChanges(*object, 5), (Changes{{3.5, true}}));
}

TEST_F(DelayTest, ChildrenStayDisabledWhileTheObjectIsHidden) {
    Engine::Ref<Engine::SceneObject> panel = SceneObject::Create("Panel");
    Engine::Ref<Engine::SceneObject> child = SceneObject::Create("Label", panel);
    auto probe = child->AddComponent<EnableProbe>();
    AddDelay(*panel, 1, 0);
    engine.Frame();
    engine.StepFrames(4, kFrame);  // t = 1: the first cycle has shown the panel
    ASSERT_TRUE(panel->ActiveSelf());
    ASSERT_TRUE(probe->IsActiveAndEnabled());

    panel->SetActive(false);
    const int enables = probe->enables;
    panel->SetActive(true);  // the delay hides the panel again from inside this enabling
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(probe->IsActiveAndEnabled());
    EXPECT_EQ(probe->enables, enables);
    const int updates = probe->updates;
    engine.Step(kFrame);
    EXPECT_EQ(probe->updates, updates);

    engine.StepFrames(4, kFrame);  // t = 2.25: shown
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(probe->IsActiveAndEnabled());
    EXPECT_EQ(probe->enables, enables + 1);
}

TEST_F(DelayTest, StopEffectCancelsTheCycleAndFromTheSecondCallAllowsARestart) {
    Engine::Ref<Engine::SceneObject> object = SceneObject::Create("Effect");
    Delay* delay = AddDelay(*object, 1, 2);
    engine.Frame();
    engine.Step(kFrame);

    delay->StopEffect();  // first call: cancels, marks hasInit, the cycle stays "running"
    EXPECT_TRUE(delay->hasInit);
    EXPECT_TRUE(delay->been_active);
    EXPECT_FALSE(delay->IsInvoking());
    engine.StepFrames(8, kFrame);
    EXPECT_FALSE(object->ActiveSelf());  // never shown
    object->SetActive(true);             // no new cycle while been_active is set
    EXPECT_TRUE(object->ActiveSelf());

    delay->StopEffect();  // second call: the next enabling starts a cycle
    EXPECT_FALSE(delay->been_active);
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_FALSE(object->ActiveSelf());
    EXPECT_TRUE(delay->IsInvoking("DelayFunc"));
}

TEST_F(DelayTest, TemplateSetsDelayAndAutoStop) {
    auto asset = Engine::ObjectTemplate::Parse(R"({
        "name": "Popup",
        "components": [{"type": "Delay", "fields": {"delayTime": 0.5, "autoStopTime": 1, "counter": 4,
                                                     "been_active": true, "hasInit": true}}]
    })",
                                               "Popup.json");
    ASSERT_TRUE(asset) << asset.Error();

    Engine::Ref<Engine::SceneObject> popup = Engine::Instantiate(*asset);
    ASSERT_NE(popup, nullptr);
    auto delay = popup->GetComponent<Delay>();
    ASSERT_NE(delay, nullptr);
    EXPECT_FLOAT_EQ(delay->delayTime, 0.5);
    EXPECT_FLOAT_EQ(delay->autoStopTime, 1);
    EXPECT_FLOAT_EQ(delay->counter, 4);
    EXPECT_TRUE(delay->hasInit);

    engine.Frame();
    EXPECT_EQ(ActiveChanges(*popup, 3), (Changes{{0.5, true}, {1.5, false}}));

    // A clone carries all five fields as they are now: the cycle ended, so `been_active` is clear.
    Engine::Ref<Engine::SceneObject> copy = Engine::Instantiate(*popup);
    auto copied = copy->GetComponent<Delay>();
    EXPECT_FLOAT_EQ(copied->delayTime, 0.5);
    EXPECT_FLOAT_EQ(copied->autoStopTime, 1);
    EXPECT_FLOAT_EQ(copied->counter, 0.5) << "the running cycle's delay";
    EXPECT_FALSE(copied->been_active);
    EXPECT_TRUE(copied->hasInit);
}

}  // namespace
}  // namespace Vela
