// Timers on the engine's virtual clock, stepped every frame by a driver component as the client's
// per-frame driver does.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "TestAssembly.h"
#include "engine/core/TypeRegistry.h"
#include "registry/Timer.h"
#include "registry/TimerManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace Vela {
namespace {

using Engine::LogCapture;
using Engine::LogLevel;

// Steps the timer manager in the update phase, like the client's per-frame driver.
class TimerDriver : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "TimerDriver";
    void OnUpdate() override { TimerManager::GetInstance().Tick(); }
};

const bool kTypes = Testing::AddTestTypes(
    [](Engine::TypeRegistry& registry) { registry.Add<TimerDriver, Engine::Component>().Updates(); });

class TimerTest : public ::testing::Test {
protected:
    TimerTest() {
        TimerManager::ResetForTests();
        Engine::SceneObject::Create("GameManager")->AddComponent<TimerDriver>();
        engine.Frame();  // the driver's first frame, at t = 0
    }
    ~TimerTest() override { TimerManager::ResetForTests(); }

    double Now() { return engine.RealTimeSinceStartup(); }
    TimerManager& Manager() { return TimerManager::GetInstance(); }
    // A callback that records the real time of each firing.
    TimerFunc Record(std::vector<double>& times) {
        return [this, &times] { times.push_back(Now()); };
    }

    LogCapture log;
    Engine::Engine engine;
};

TEST_F(TimerTest, CountedTimerFiresOnItsIntervalsThenLeaves) {
    std::vector<double> fired;
    auto timer = Timer::Create(2, Record(fired), 3);
    ASSERT_EQ(Manager().Timers().size(), 1u);

    engine.StepFrames(10, 1.0);

    EXPECT_EQ(fired, (std::vector<double>{2, 4, 6}));
    EXPECT_TRUE(timer->IsDestroy());
    EXPECT_TRUE(Manager().Timers().empty());
}

TEST_F(TimerTest, EndlessTimerCatchesUpOneIntervalPerFrame) {
    std::vector<double> fired;
    auto timer = Timer::Create(1, Record(fired), 0);
    engine.Step(3.5);  // a long frame: one firing only
    EXPECT_EQ(fired, (std::vector<double>{3.5}));
    engine.StepFrames(3, 0.25);  // the two missed intervals, one per frame
    EXPECT_EQ(fired, (std::vector<double>{3.5, 3.75, 4.0, 4.25}));
    EXPECT_FALSE(timer->IsDestroy());
    EXPECT_EQ(timer->num, 0);
}

TEST_F(TimerTest, NonPositiveDelayFiresOnceAtOnceAndIsNotRegistered) {
    for (float delay : {0.0f, -1.0f}) {
        int calls = 0;
        auto timer = Timer::Create(
            delay, [&] { ++calls; }, 5);
        EXPECT_EQ(calls, 1) << delay;
        EXPECT_TRUE(timer->IsDestroy()) << delay;
        EXPECT_TRUE(Manager().Timers().empty()) << delay;
        engine.StepFrames(3, 1.0);
        EXPECT_EQ(calls, 1) << delay;
    }
}

TEST_F(TimerTest, QuickScalesTimeLeftPausesAtZeroAndResumes) {
    std::vector<double> quick, plain;
    engine.Step(1.0);
    auto timer = Timer::Create(4, Record(quick), 0, /*isQuick=*/true);
    auto steady = Timer::Create(4, Record(plain), 0);
    engine.Step(1.0);  // t = 2: 3 s left of 4
    ASSERT_FLOAT_EQ(timer->endTime - Now(), 3);

    Manager().SetQuick(2);
    EXPECT_FLOAT_EQ(timer->delay, 2);
    EXPECT_FLOAT_EQ(timer->endTime - Now(), 1.5);
    EXPECT_FLOAT_EQ(steady->delay, 4);  // only quick timers follow the factor

    Manager().SetQuick(0);
    EXPECT_TRUE(timer->IsPaused());
    engine.StepFrames(10, 1.0);  // t = 12
    EXPECT_TRUE(quick.empty());
    EXPECT_EQ(plain, (std::vector<double>{5, 9}));

    Manager().SetQuick(2);
    EXPECT_FALSE(timer->IsPaused());
    EXPECT_FLOAT_EQ(timer->delay, 2);
    EXPECT_FLOAT_EQ(timer->endTime - Now(), 1.5);
    engine.StepFrames(8, 0.5);  // to t = 16
    EXPECT_EQ(quick, (std::vector<double>{13.5, 15.5}));
}

TEST_F(TimerTest, QuickTimerCreatedWhileFactorIsZeroWaitsForIt) {
    int calls = 0;
    Manager().SetQuick(0);
    auto timer = Timer::Create(
        1, [&] { ++calls; }, 0, true);
    engine.StepFrames(5, 1.0);
    EXPECT_EQ(calls, 0);
    Manager().SetQuick(1);
    engine.Step(0.5);
    EXPECT_EQ(calls, 0);
    engine.Step(0.5);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, RefusesNegativeOrNonFiniteSpeedFactor) {
    Manager().SetQuick(3);
    for (float bad : {-1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        Manager().SetQuick(bad);
        EXPECT_EQ(Manager().Quick(), 3) << bad;
    }
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 3u);
}

TEST_F(TimerTest, TimerEndingDuringTheWalkLetsTheNextOneWaitAFrame) {
    std::vector<double> first, second, third;
    auto a = Timer::Create(1, Record(first), 1);
    auto b = Timer::Create(1, Record(second), 1);
    auto c = Timer::Create(1, Record(third), 0);

    engine.Step(1.0);  // a ends at position 0; b moves up and is skipped; c (now at 1) is stepped
    EXPECT_EQ(first, (std::vector<double>{1}));
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(third, (std::vector<double>{1}));
    ASSERT_EQ(Manager().Timers().size(), 2u);
    EXPECT_EQ(Manager().Timers()[0], b);

    engine.Step(0.25);
    EXPECT_EQ(second, (std::vector<double>{1.25}));
    EXPECT_EQ(Manager().Timers().size(), 1u);
}

TEST_F(TimerTest, TimerMayDestroyItselfOrEmptyTheListFromItsCallback) {
    int selfCalls = 0, disposeCalls = 0;
    std::shared_ptr<Timer> self;
    self = Timer::Create(
        1,
        [&] {
            ++selfCalls;
            self->Destroy();
            self.reset();  // now only the frame's walk holds the timer
        },
        0);
    Timer::Create(
        1,
        [&] {
            ++disposeCalls;
            Manager().Dispose();
        },
        0);
    engine.StepFrames(3, 1.0);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(disposeCalls, 1);  // skipped in frame 1 by the self-destroy, then emptied the list
    EXPECT_TRUE(Manager().Timers().empty());
}

TEST_F(TimerTest, ThrowingCallbackIsLoggedAndTheTimerGoesOn) {
    int calls = 0, neighbourCalls = 0;
    auto failing = Timer::Create(
        1,
        [&] {
            ++calls;
            throw std::runtime_error("boom");
        },
        2);
    Timer::Create(
        1, [&] { ++neighbourCalls; }, 0);

    engine.Step(1.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(neighbourCalls, 1);  // the failure did not end the frame's walk
    EXPECT_EQ(failing->num, 1);    // the count still went down
    EXPECT_EQ(log.Messages(LogLevel::Error), (std::vector<std::string>{"TimerError: boom", "boom"}));

    engine.Step(1.0);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(failing->IsDestroy());
}

TEST_F(TimerTest, ExitSceneDestroysOnlyTimersMarkedForIt) {
    int sceneCalls = 0, keptCalls = 0;
    auto sceneBound = Timer::Create(
        1, [&] { ++sceneCalls; }, 0, false, /*destroyForExitScene=*/true);
    auto kept = Timer::Create(
        1, [&] { ++keptCalls; }, 0, false, false);
    Manager().EnterScene();
    EXPECT_EQ(Manager().Timers().size(), 2u);

    Manager().ExitScene();
    EXPECT_TRUE(sceneBound->IsDestroy());
    EXPECT_FALSE(kept->IsDestroy());
    engine.StepFrames(2, 1.0);
    EXPECT_EQ(sceneCalls, 0);
    EXPECT_EQ(keptCalls, 2);
}

TEST_F(TimerTest, DisposeEmptiesTheList) {
    int calls = 0;
    auto timer = Timer::Create(
        1, [&] { ++calls; }, 0);
    Manager().Dispose();
    engine.StepFrames(2, 1.0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Manager().Timers().empty());
}

TEST_F(TimerTest, OnlyOneManagerExists) {
    TimerManager& first = TimerManager::GetInstance();
    EXPECT_EQ(&TimerManager::GetInstance(), &first);
    try {
        TimerManager second;
        FAIL() << "a second manager was constructed";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "单件实例错误");
    }
    EXPECT_EQ(TimerManager::Existing(), &first);

    // A manager constructed directly is the instance while it lives.
    TimerManager::ResetForTests();
    auto timer = [&] {
        TimerManager own;
        EXPECT_EQ(&TimerManager::GetInstance(), &own);
        return Timer::Create(
            1, [] {}, 0);
    }();
    EXPECT_EQ(timer->timerManager, nullptr);  // the manager forgot it when it went away
    timer->Destroy();                         // and reaches no dead manager
    EXPECT_TRUE(TimerManager::GetInstance().Timers().empty());
}

}  // namespace
}  // namespace Vela
