/*
 * Schedules delayed and repeating callbacks on components, steps the engine by chosen frame
 * lengths, and checks what fired, in what order and what was logged. The fixture creates one host
 * component per test, and callbacks report through a counter or a list of names. Delays count in
 * game time, so a test's arithmetic is the sum of its steps compared with the delay.
 */
#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Log.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;

struct Invoker : Component {
    static constexpr std::string_view kTypeName = "Invoker";
};

// The constant exists for its initializer, which hands over the registration during static
// initialization, before a test body creates an Invoker.
const bool kTypes = AddTestTypes([](TypeRegistry& registry) { registry.Add<Invoker, Component>(); });

class InvokeTest : public EngineTest {
protected:
    // Initialized after the EngineTest base, so the engine already exists. The raw pointer does
    // not notice destruction: a test that destroys the host must not use it afterwards.
    Invoker* host = SceneObject::Create("Host")->AddComponent<Invoker>().Get();
    int fired = 0;
    std::vector<std::string> order;
};

TEST_F(InvokeTest, FiresOnceAfterItsDelayEvenWhileHidden) {
    host->Invoke([this] { ++fired; }, 1.0);
    host->Owner().SetActive(false);
    // Nine steps reach 0.9 s, short of the 1.0 s delay; the tenth step below completes it.
    engine->StepFrames(9, 0.1);
    EXPECT_EQ(fired, 0);
    engine->Step(0.1);
    EXPECT_EQ(fired, 1);
    engine->StepFrames(20, 0.1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(host->IsInvoking());
}

TEST_F(InvokeTest, RepeatsUntilCancelledByKeyOrAll) {
    int other = 0;
    host->InvokeRepeating([this] { ++fired; }, 0.5, 0.5, "blink");
    host->Invoke([&other] { ++other; }, 5.0, "later");
    // One second passes, with calls due at 0.5 and 1.0, hence two.
    engine->StepFrames(10, 0.1);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(host->IsInvoking("blink"));
    host->CancelInvoke("blink");
    EXPECT_FALSE(host->IsInvoking("blink"));
    EXPECT_TRUE(host->IsInvoking("later"));
    host->CancelInvoke();
    // The clock runs on to 7.0 s, past the 5.0 s of "later", which shows that cancelling without a
    // key dropped it too.
    engine->StepFrames(60, 0.1);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(other, 0);
}

TEST_F(InvokeTest, EndsWithItsComponent) {
    host->Invoke([this] { ++fired; }, 0.5);
    engine->Destroy(*host);
    engine->StepFrames(10, 0.1);
    EXPECT_EQ(fired, 0);
}

TEST_F(InvokeTest, AnInvokeMayCancelAllOfItsComponentsInvokes) {
    // Both are due in the same frame, so the first callback must also stop one that is already
    // due.
    host->Invoke([this] { ++fired; host->CancelInvoke(); }, 0.1);
    host->Invoke([this] { ++fired; }, 0.1);
    engine->StepFrames(3, 0.1);
    EXPECT_EQ(fired, 1);
}

TEST_F(InvokeTest, InvokesDueInOneFrameFireInTheOrderTheyWereAdded) {
    host->Invoke([this] { order.push_back("a"); }, 0.3);
    host->Invoke([this] { order.push_back("b"); }, 0.1);
    host->Invoke([this] { order.push_back("c"); }, 0.3);
    // A single step makes all three due together; "b" has the shortest delay, yet the order of
    // adding decides.
    engine->Step(0.3);
    EXPECT_THAT(order, ElementsAre("a", "b", "c"));
}

TEST_F(InvokeTest, AnInvokeAddedWhileInvokesFireWaitsForTheNextFrame) {
    host->Invoke(
        [this] {
            order.push_back("first");
            // If the pass picked up entries added while it runs, a zero-delay callback that adds
            // itself again would never let the frame end.
            host->Invoke([this] { order.push_back("added"); }, 0.0);
        },
        0.0);
    engine->Step();
    EXPECT_THAT(order, ElementsAre("first"));
    engine->Step();
    EXPECT_THAT(order, ElementsAre("first", "added"));
}

TEST_F(InvokeTest, ARepeatingInvokeKeepsItsRhythmAndFiresAtMostOncePerFrame) {
    std::vector<double> times;
    host->InvokeRepeating([&] { times.push_back(engine->Time()); }, 0.5, 0.5);
    engine->StepFrames(5, 0.3);  // 0.3 0.6 0.9 1.2 1.5: due at 0.5, 1.0, 1.5
    // Due moments advance from the previous due moment, not from the actual call. Counted from the
    // call at 1.2, the third would be due at 1.7 and miss the frame at 1.5.
    EXPECT_THAT(times, ElementsAre(::testing::DoubleNear(0.6, 1e-9), ::testing::DoubleNear(1.2, 1e-9),
                                   ::testing::DoubleNear(1.5, 1e-9)));
    times.clear();
    // Raised so that the 2.0 s step below is not shortened.
    engine->SetMaximumDeltaTime(10);
    engine->Step(2.0);  // 3.5: four moments passed, one call
    EXPECT_EQ(times.size(), 1u);
    // Of the moments 2.0, 2.5, 3.0 and 3.5 one has fired; zero-length frames add no new ones, so
    // three remain for three frames.
    engine->StepFrames(3, 0.0);  // catches up one per frame
    EXPECT_EQ(times.size(), 4u);
}

TEST_F(InvokeTest, CancellingTouchesOnlyTheComponentsOwnInvokes) {
    Invoker* other = SceneObject::Create("Other")->AddComponent<Invoker>().Get();
    host->Invoke([this] { order.push_back("host"); }, 0.5, "key");
    other->Invoke([this] { order.push_back("other"); }, 0.5, "key");
    host->CancelInvoke("key");
    EXPECT_FALSE(host->IsInvoking());
    EXPECT_TRUE(other->IsInvoking("key"));
    engine->DestroyImmediate(*host);
    EXPECT_EQ(engine->Invokes().Count(), 1u);
    engine->StepFrames(6, 0.1);
    EXPECT_THAT(order, ElementsAre("other"));
}

TEST_F(InvokeTest, ACancelledInvokesSlotGoesToANewInvokeThatKeepsItsOwnTime) {
    host->Invoke([this] { order.push_back("cancelled"); }, 0.5);
    host->CancelInvoke();
    Invoker* other = SceneObject::Create("Other")->AddComponent<Invoker>().Get();
    other->Invoke([this] { order.push_back("new"); }, 1.0);
    // At 0.7 s the cancelled moment of 0.5 s has passed; had it applied to the new entry, "new"
    // would have fired early.
    engine->StepFrames(7, 0.1);
    EXPECT_THAT(order, ::testing::IsEmpty()) << "the cancelled invoke's moment fires nothing";
    engine->StepFrames(3, 0.1);
    EXPECT_THAT(order, ElementsAre("new"));
}

TEST_F(InvokeTest, FailuresAreLoggedWithTheComponentAndARepeatingInvokeStaysArmed) {
    Ref<SceneObject> root = SceneObject::Create("UIRoot");
    Invoker* panel = SceneObject::Create("Panel", root)->AddComponent<Invoker>().Get();
    LogCapture capture;
    panel->InvokeRepeating(
        [this] {
            ++fired;
            throw std::runtime_error("boom");
        },
        0.1, 0.1, "tick");
    // An int is not a std::exception, so there is no text to log, and without a key no quoted name
    // appears.
    panel->Invoke([] { throw 42; }, 0.1);
    host->Invoke(
        [this] {
            // The callback destroys its own component before throwing, so the log line can no
            // longer name one.
            engine->DestroyImmediate(host->Owner());
            throw std::runtime_error("gone");
        },
        0.1);
    engine->Step(0.1);
    EXPECT_THAT(capture.Messages(LogLevel::Error),
                ElementsAre("invoke 'tick' failed: boom (Invoker on UIRoot/Panel)",
                            "invoke failed: unknown exception (Invoker on UIRoot/Panel)",  //
                            "invoke failed: gone"));
    engine->Step(0.1);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(panel->IsInvoking("tick"));
}

}  // namespace
}  // namespace Vela::Engine::Testing
