#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Host : Component {
    static constexpr std::string_view kTypeName = "Host";
};

struct Late : Component {
    static constexpr std::string_view kTypeName = "Late";
    std::vector<std::string>* steps = nullptr;
    void OnLateUpdate() override { steps->push_back("late"); }
};

const bool kTypes = AddTestTypes([](TypeRegistry& registry) {
    registry.Add<Host, Component>();
    registry.Add<Late, Component>().LateUpdates();
});

class TaskTest : public EngineTest {
protected:
    Host* host = SceneObject::Create("Host")->AddComponent<Host>().Get();
    std::vector<std::string> steps;
};

Task WaitFrames(std::vector<std::string>& steps) {
    steps.push_back("begin");
    co_await NextFrame();
    steps.push_back("frame1");
    co_await NextFrame();
    steps.push_back("frame2");
}

TEST_F(TaskTest, RunsAtOnceUntilItsFirstWaitThenOneStepPerFrame) {
    host->StartTask(WaitFrames(steps));
    EXPECT_THAT(steps, ElementsAre("begin"));
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("begin", "frame1"));
    engine->Step();
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("begin", "frame1", "frame2"));
}

Task WaitGameTime(std::vector<std::string>& steps, double seconds) {
    co_await Seconds(seconds);
    steps.push_back("game");
}
Task WaitRealTime(std::vector<std::string>& steps, double seconds) {
    co_await RealSeconds(seconds);
    steps.push_back("real");
}

TEST_F(TaskTest, GameTimeWaitsFollowTheTimeScaleRealTimeWaitsDoNot) {
    engine->SetTimeScale(0.5);
    host->StartTask(WaitGameTime(steps, 1.0));
    host->StartTask(WaitRealTime(steps, 1.0));
    engine->StepFrames(9, 0.1);
    EXPECT_THAT(steps, IsEmpty());
    engine->Step(0.1);
    EXPECT_THAT(steps, ElementsAre("real"));
    engine->StepFrames(10, 0.1);
    EXPECT_THAT(steps, ElementsAre("real", "game"));
}

Task WaitEndOfFrame(std::vector<std::string>& steps) {
    co_await EndOfFrame();
    steps.push_back("end-of-frame");
}

TEST_F(TaskTest, EndOfFrameResumesAfterTheLateUpdates) {
    SceneObject::Create("Late")->AddComponent<Late>()->steps = &steps;
    host->StartTask(WaitEndOfFrame(steps));
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("late", "end-of-frame"));
}

Task WaitCondition(std::vector<std::string>& steps, const bool& flag) {
    co_await Until([&flag] { return flag; });
    steps.push_back("condition");
}

TEST_F(TaskTest, UntilResumesInTheFirstFrameTheConditionHolds) {
    bool flag = false;
    host->StartTask(WaitCondition(steps, flag));
    engine->StepFrames(3);
    EXPECT_THAT(steps, IsEmpty());
    flag = true;
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("condition"));
}

Task WaitOperation(std::vector<std::string>& steps, std::shared_ptr<AsyncOperation> operation) {
    co_await operation;
    steps.push_back("operation");
}

TEST_F(TaskTest, AwaitsAnEngineOperation) {
    auto operation = std::make_shared<AsyncOperation>();
    host->StartTask(WaitOperation(steps, operation));
    engine->StepFrames(2);
    EXPECT_THAT(steps, IsEmpty());
    operation->Complete();
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("operation"));
}

Task Child(std::vector<std::string>& steps) {
    steps.push_back("child-begin");
    co_await NextFrame();
    steps.push_back("child-end");
}
Task Parent(std::vector<std::string>& steps) {
    steps.push_back("parent-begin");
    co_await Child(steps);
    steps.push_back("parent-end");
}

TEST_F(TaskTest, AwaitingATaskRunsItAsAChild) {
    host->StartTask(Parent(steps));
    EXPECT_THAT(steps, ElementsAre("parent-begin", "child-begin"));
    engine->StepFrames(2);
    EXPECT_THAT(steps, ElementsAre("parent-begin", "child-begin", "child-end", "parent-end"));
}

Task Forever(std::vector<std::string>& steps, std::shared_ptr<int> guard) {
    for (;;) {
        steps.push_back("tick");
        co_await NextFrame();
    }
    (void)guard;
}

TEST_F(TaskTest, StoppingByHandleEndsTheTaskAndFreesItsFrame) {
    auto guard = std::make_shared<int>(0);
    std::weak_ptr<int> watch = guard;
    TaskHandle handle = host->StartTask(Forever(steps, std::move(guard)));
    engine->Step();
    host->StopTask(handle);
    engine->StepFrames(3);
    EXPECT_THAT(steps, ElementsAre("tick", "tick"));
    EXPECT_TRUE(watch.expired()) << "the coroutine frame (and what it holds) is released";
    host->StopTask(handle);  // a stale handle is harmless
}

TEST_F(TaskTest, StoppingAParentStopsItsChild) {
    TaskHandle handle = host->StartTask(Parent(steps));
    host->StopTask(handle);
    engine->StepFrames(2);
    EXPECT_THAT(steps, ElementsAre("parent-begin", "child-begin"));
}

TEST_F(TaskTest, ADestroyedHostEndsItsTasks) {
    auto guard = std::make_shared<int>(0);
    std::weak_ptr<int> watch = guard;
    host->StartTask(Forever(steps, std::move(guard)));
    engine->Destroy(host->Owner());
    engine->StepFrames(3);
    EXPECT_THAT(steps, ElementsAre("tick", "tick")) << "resumed in the frame of the destroy, never after";
    EXPECT_TRUE(watch.expired());
}

TEST_F(TaskTest, TasksKeepRunningWhileTheHostIsHidden) {
    host->StartTask(Forever(steps, nullptr));
    host->Owner().SetActive(false);
    engine->StepFrames(2);
    EXPECT_EQ(steps.size(), 3u);
}

Task Throws(std::vector<std::string>& steps) {
    steps.push_back("before");
    co_await NextFrame();
    throw std::runtime_error("task failed");
}

TEST_F(TaskTest, AFailingTaskIsLoggedAndEnds) {
    LogCapture capture;
    host->StartTask(Throws(steps));
    engine->StepFrames(2);
    EXPECT_THAT(steps, ElementsAre("before"));
    std::vector<std::string> errors = capture.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("task failed"));
}

class InvokeTest : public EngineTest {
protected:
    Host* host = SceneObject::Create("Host")->AddComponent<Host>().Get();
    int fired = 0;
};

TEST_F(InvokeTest, FiresOnceAfterItsDelayEvenWhileHidden) {
    host->Invoke([this] { ++fired; }, 1.0);
    host->Owner().SetActive(false);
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
    engine->StepFrames(10, 0.1);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(host->IsInvoking("blink"));
    host->CancelInvoke("blink");
    EXPECT_FALSE(host->IsInvoking("blink"));
    EXPECT_TRUE(host->IsInvoking("later"));
    host->CancelInvoke();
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
    host->Invoke([this] { ++fired; host->CancelInvoke(); }, 0.1);
    host->Invoke([this] { ++fired; }, 0.1);
    engine->StepFrames(3, 0.1);
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace Vela::Engine::Testing
