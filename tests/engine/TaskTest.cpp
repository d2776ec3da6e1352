/*
 * Steps the engine by hand and checks in which frame, and in what order, waiting coroutines go on,
 * and what ends them early. Tasks start on a Host component, run at once to their first wait, and
 * append words to a shared vector whose content and order are the main evidence. Where the release
 * of a coroutine matters, the task owns a shared_ptr guard that the test watches through a
 * weak_ptr. Stops, host destruction, completed operations and exceptions are then mixed in between
 * or during frames, and the task count must return to zero.
 */
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <stdexcept>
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

// Leaves a mark in the late update phase, against which the end-of-frame wait is ordered. The
// pointer must be set before the first step, as OnLateUpdate dereferences it without a check.
struct Late : Component {
    static constexpr std::string_view kTypeName = "Late";
    std::vector<std::string>* steps = nullptr;
    void OnLateUpdate() override { steps->push_back("late"); }
};

// The constant exists for its initializer, which hands over the registrations during static
// initialisation, before a fixture adds these components.
const bool kTypes = AddTestTypes([](TypeRegistry& registry) {
    registry.Add<Host, Component>();
    registry.Add<Late, Component>().LateUpdates();
});

class TaskTest : public EngineTest {
protected:
    Host* host = SceneObject::Create("Host")->AddComponent<Host>().Get();
    // The coroutines hold this vector by reference, so it must stay alive for as long as one of
    // them may resume.
    std::vector<std::string> steps;
};

Task WaitFrames(std::vector<std::string>& steps) {
    steps.push_back("begin");
    co_await NextFrame();
    steps.push_back("frame1");
    co_await NextFrame();
    steps.push_back("frame2");
}

// Each wait costs one step: "begin" comes from StartTask itself, "frame1" and "frame2" from the
// first two steps. The third step adds nothing because the task has already finished.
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

// At scale 0.5, ten steps of 0.1 make 1.0 s of real time but 0.5 s of game time, so the real wait
// ends at step 10 and the game wait at step 20.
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

// The flag is taken by reference so that the test can change it while the task waits; the caller's
// variable has to outlive the wait.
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

// The operation is taken by value, so the coroutine frame keeps it alive while it waits.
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

// The child runs up to its own first wait inside the parent's co_await, so both begin marks exist
// before a frame has been stepped. The parent goes on once the child has finished.
TEST_F(TaskTest, AwaitingATaskRunsItAsAChild) {
    host->StartTask(Parent(steps));
    EXPECT_THAT(steps, ElementsAre("parent-begin", "child-begin"));
    engine->StepFrames(2);
    EXPECT_THAT(steps, ElementsAre("parent-begin", "child-begin", "child-end", "parent-end"));
}

// The guard is a by-value parameter and so lives in the coroutine frame. The loop has no end,
// which leaves destruction of the frame as the one way for the guard to be released.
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
    // The test's own reference is moved into the task; had it been copied, the weak pointer could
    // not expire while the test runs.
    TaskHandle handle = host->StartTask(Forever(steps, std::move(guard)));
    engine->Step();
    host->StopTask(handle);
    engine->StepFrames(3);
    // One tick comes from the start and one from the single step before the stop; the three later
    // frames add none.
    EXPECT_THAT(steps, ElementsAre("tick", "tick"));
    EXPECT_TRUE(watch.expired()) << "the coroutine frame (and what it holds) is released";
    host->StopTask(handle);  // a stale handle is harmless
}

// The handle names the parent, yet it is the child that sits at a wait. Neither "child-end" nor
// "parent-end" may appear, so the stop has to reach down to the child.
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
    // This destroy is not immediate: the task phase of the next frame still resumes the task once,
    // which gives the second tick.
    engine->Destroy(host->Owner());
    engine->StepFrames(3);
    EXPECT_THAT(steps, ElementsAre("tick", "tick")) << "resumed in the frame of the destroy, never after";
    EXPECT_TRUE(watch.expired());
}

TEST_F(TaskTest, TasksKeepRunningWhileTheHostIsHidden) {
    host->StartTask(Forever(steps, nullptr));
    host->Owner().SetActive(false);
    engine->StepFrames(2);
    // One tick at the start plus one for each of the two frames with the host inactive.
    EXPECT_EQ(steps.size(), 3u);
}

Task Throws(std::vector<std::string>& steps) {
    steps.push_back("before");
    co_await NextFrame();
    throw std::runtime_error("task failed");
}

// The exception must end up in the log and not leave StepFrames, where it would break off the
// frame for everything else.
TEST_F(TaskTest, AFailingTaskIsLoggedAndEnds) {
    LogCapture capture;
    host->StartTask(Throws(steps));
    engine->StepFrames(2);
    EXPECT_THAT(steps, ElementsAre("before"));
    std::vector<std::string> errors = capture.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("task failed"));
}

// ---- order within a phase ----

Task WaitNextFrame(std::vector<std::string>& steps) {
    co_await NextFrame();
    steps.push_back("next-frame");
}

// The tasks wait on five different things that are all ready in the same step. The expected order
// is that of the StartTask calls, so it may not depend on which kind of wait is looked at first.
// The value 0.25 is exact in binary, so both timers fall due in that step without rounding.
TEST_F(TaskTest, TasksReadyInOnePhaseResumeInStartOrderWhateverTheyWaitFor) {
    auto operation = std::make_shared<AsyncOperation>();
    bool flag = false;
    host->StartTask(WaitOperation(steps, operation));
    host->StartTask(WaitNextFrame(steps));
    host->StartTask(WaitCondition(steps, flag));
    host->StartTask(WaitGameTime(steps, 0.25));
    host->StartTask(WaitRealTime(steps, 0.25));
    operation->Complete();
    flag = true;
    engine->Step(0.25);
    EXPECT_THAT(steps, ElementsAre("operation", "next-frame", "condition", "game", "real"));
}

Task SetNextFrame(std::vector<std::string>& steps, bool& flag) {
    co_await NextFrame();
    flag = true;
    steps.push_back("set");
}

// In frame 1 the first waiter is tested while the flag is false, the second task sets it, and the
// third is tested after that and resumes. The first waiter gets its next test in frame 2, which
// accounts for the second "condition".
TEST_F(TaskTest, AConditionIsTestedInItsTaskTurnSoEarlierTasksOfThePhaseCanMeetIt) {
    bool flag = false;
    host->StartTask(WaitCondition(steps, flag));  // its turn comes before the flag is set
    host->StartTask(SetNextFrame(steps, flag));
    host->StartTask(WaitCondition(steps, flag));
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("set", "condition"));
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("set", "condition", "condition"));
}

// The name is taken by value because callers pass a temporary string, which is gone once the
// StartTask statement ends, long before the name is used.
Task Timer(std::vector<std::string>& steps, std::string name, double seconds) {
    co_await Seconds(seconds);
    steps.push_back(name);
}
Task TimerAskedLater(std::vector<std::string>& steps, std::string name, double seconds) {
    co_await NextFrame();
    co_await Seconds(seconds);
    steps.push_back(name);
}

// After the first step (0.25) "a" asks for another 0.25, so it falls due at 0.5 like "b", while
// "c" was due at 0.45. The second step makes all three ready at once, and they resume as a, b, c:
// by start order, not by due time, which would have put "c" first.
TEST_F(TaskTest, DueTasksResumeInStartOrderWhenTheirMomentsTieOrCross) {
    host->StartTask(TimerAskedLater(steps, "a", 0.25));  // due at 0.5, asked after b's wait
    host->StartTask(Timer(steps, "b", 0.5));
    host->StartTask(Timer(steps, "c", 0.45));
    engine->Step(0.25);
    EXPECT_THAT(steps, IsEmpty());
    engine->Step(0.25);
    EXPECT_THAT(steps, ElementsAre("a", "b", "c"));
}

// Takes a function that makes the wait, not a finished wait, because each turn of the loop needs a
// fresh awaiter. The frame number is recorded on every resume, so a double resume in one frame
// would show up as a repeated number.
Task CountFrames(std::vector<std::string>& steps, int frames, std::function<Detail::WaitAwaiter()> wait) {
    for (int i = 0; i < frames; ++i) {
        co_await wait();
        steps.push_back(std::to_string(Engine::Instance().FrameCount()));
    }
}

// A wait that is ready again at once, such as Seconds(0), must not resume twice in one phase, or
// the loop would run through all its turns in a single frame. The second half expects 4, 5, 6
// because three frames have gone by already.
TEST_F(TaskTest, AWaitAskedInThePhaseThatResumedItIsForTheNextFrame) {
    host->StartTask(CountFrames(steps, 3, [] { return EndOfFrame(); }));
    engine->StepFrames(3);
    EXPECT_THAT(steps, ElementsAre("1", "2", "3"));
    steps.clear();
    host->StartTask(CountFrames(steps, 3, [] { return Seconds(0); }));
    engine->StepFrames(3);
    EXPECT_THAT(steps, ElementsAre("4", "5", "6"));
}

TEST_F(TaskTest, AConditionIsTestedOncePerTaskPhaseUntilItHolds) {
    int tests = 0;
    bool flag = false;
    // The lambda captures nothing and gets its data as parameters. The closure object dies at the
    // end of this statement, while parameters are kept in the coroutine frame; captures used after
    // the first wait would dangle.
    host->StartTask([](std::vector<std::string>& steps, int& tests, bool& flag) -> Task {
        co_await Until([&] {
            ++tests;
            return flag;
        });
        steps.push_back("held");
        co_await NextFrame();
    }(steps, tests, flag));
    EXPECT_EQ(tests, 0) << "tested in the task phase, not when asked";
    engine->StepFrames(3);
    EXPECT_EQ(tests, 3);
    flag = true;
    engine->StepFrames(3);
    // Three tests fail, the fourth holds in the first frame after the flag is set, and the two
    // frames after that must not test it again.
    EXPECT_EQ(tests, 4);
    EXPECT_THAT(steps, ElementsAre("held"));
}

// ---- stopping ----

Task StopOther(std::vector<std::string>& steps, Host* host, const TaskHandle& victim) {
    co_await NextFrame();
    host->StopTask(victim);
    steps.push_back("stopped it");
}
// A coroutine that is running cannot have its frame destroyed under it, so after the stop the code
// carries on to the next co_await and ends there. "never" marks the line that must not be reached.
Task StopSelf(std::vector<std::string>& steps, Host* host, const TaskHandle& self) {
    co_await NextFrame();
    host->StopTask(self);
    steps.push_back("goes on to its wait");
    co_await NextFrame();
    steps.push_back("never");
}

// The stopper has the earlier turn in the phase and the victim was due to resume right after it.
// The victim's single "tick" dates from its start, so the stop took effect within the same phase.
TEST_F(TaskTest, ATaskStoppedByAnotherInTheSamePhaseDoesNotResume) {
    auto guard = std::make_shared<int>(0);
    std::weak_ptr<int> watch = guard;
    TaskHandle victim;
    host->StartTask(StopOther(steps, host, victim));
    victim = host->StartTask(Forever(steps, std::move(guard)));
    engine->StepFrames(3);
    EXPECT_THAT(steps, ElementsAre("tick", "stopped it"));
    EXPECT_FALSE(engine->Tasks().IsRunning(victim));
    EXPECT_TRUE(watch.expired());
}

TEST_F(TaskTest, ATaskThatStopsItselfEndsAtItsNextWait) {
    TaskHandle self;
    // The task is given a reference to the variable that this call assigns. That works because the
    // task waits a frame before it reads the handle.
    self = host->StartTask(StopSelf(steps, host, self));
    engine->StepFrames(3);
    EXPECT_THAT(steps, ElementsAre("goes on to its wait"));
    EXPECT_EQ(engine->Tasks().Count(), 0u);
}

// The second task takes over the first one's slot, so the two handles share an index but compare
// unequal. Fifteen steps of 0.1 reach 1.5 s, past the stopped task's 1.0 s and short of the second
// one's 2.0 s; a leftover wake-up for the slot would show as an early "second".
TEST_F(TaskTest, AStaleHandleNeitherStopsNorWakesTheTaskInItsSlot) {
    TaskHandle first = host->StartTask(Timer(steps, "first", 1.0));
    host->StopTask(first);
    TaskHandle second = host->StartTask(Timer(steps, "second", 2.0));
    ASSERT_EQ(second.index, first.index) << "the freed slot is reused";
    EXPECT_NE(second, first);
    host->StopTask(first);
    EXPECT_TRUE(engine->Tasks().IsRunning(second));
    engine->StepFrames(15, 0.1);  // past the moment the stopped task waited for
    EXPECT_THAT(steps, IsEmpty());
    engine->StepFrames(5, 0.1);
    EXPECT_THAT(steps, ElementsAre("second"));
}

// ---- hosts ----

enum class WaitKind { NextFrame, EndOfFrame, GameTime, RealTime, Until, Operation, Child };

// Waits once in the chosen way, then reports. The Child case awaits this same function with a
// game-time wait, so it reports twice, once for the child and once for the parent, and both frames
// hold a copy of the guard.
Task WaitOn(WaitKind kind, std::vector<std::string>& steps, std::shared_ptr<AsyncOperation> operation,
            std::shared_ptr<int> guard) {
    switch (kind) {
        case WaitKind::NextFrame: co_await NextFrame(); break;
        case WaitKind::EndOfFrame: co_await EndOfFrame(); break;
        case WaitKind::GameTime: co_await Seconds(0.5); break;
        case WaitKind::RealTime: co_await RealSeconds(0.5); break;
        // The condition is true from the start but is not tested before the task phase, so the
        // task is still waiting when the host is destroyed.
        case WaitKind::Until: co_await Until([] { return true; }); break;
        case WaitKind::Operation: co_await operation; break;
        case WaitKind::Child: co_await WaitOn(WaitKind::GameTime, steps, operation, guard); break;
    }
    steps.push_back("resumed");
}

// Starts one task of every wait kind on two hosts and destroys one host before any frame runs. The
// second host is the control: its tasks show that the waits would have ended, and that removing
// the first host's entries did not disturb theirs.
TEST_F(TaskTest, DestroyingTheHostEndsItsTasksWhateverTheyWaitFor) {
    const WaitKind kinds[] = {WaitKind::NextFrame, WaitKind::EndOfFrame, WaitKind::GameTime,
                              WaitKind::RealTime,  WaitKind::Until,      WaitKind::Operation,
                              WaitKind::Child};
    auto operation = std::make_shared<AsyncOperation>();
    auto guard = std::make_shared<int>(0);
    std::weak_ptr<int> watch = guard;
    std::vector<std::string> survivorSteps;
    Host* survivor = SceneObject::Create("Survivor")->AddComponent<Host>().Get();
    for (WaitKind kind : kinds) {
        host->StartTask(WaitOn(kind, steps, operation, guard));
        survivor->StartTask(WaitOn(kind, survivorSteps, operation, nullptr));
    }
    // Drops the test's own reference, so that from here the guard is kept alive by the coroutine
    // frames alone.
    guard.reset();
    engine->DestroyImmediate(host->Owner());
    EXPECT_TRUE(watch.expired()) << "every frame of the host's tasks is released at once";
    operation->Complete();
    // This is 4 s in total, far beyond the 0.5 s timers, so a wait that was wrongly kept would
    // have had time to resume.
    engine->StepFrames(40, 0.1);
    EXPECT_THAT(steps, IsEmpty());
    // Seven kinds give seven reports, and the Child kind adds one more from its inner task, eight
    // in all.
    EXPECT_EQ(survivorSteps.size(), std::size(kinds) + 1)
        << "the other host's tasks (and the child) all resume";
    EXPECT_EQ(engine->Tasks().Count(), 0u);
}

// Destroys its own host while it is running and then starts a child on an operation that the test
// has not completed. The guard is moved on into the child, so its release tells that the child's
// frame is gone.
Task DestroyHostThenAwaitChild(Host* host, std::vector<std::string>& steps,
                               std::shared_ptr<AsyncOperation> never, std::shared_ptr<int> guard) {
    co_await NextFrame();
    host->Owner().GetEngine().DestroyImmediate(host->Owner());
    co_await WaitOn(WaitKind::Operation, steps, std::move(never), std::move(guard));
    steps.push_back("parent resumed");
}

// The running parent can end no earlier than its next wait, and at that point it has just begun a
// child. Unless the child ends with it, the pair would stay in the task list for as long as the
// operation is not completed.
TEST_F(TaskTest, AChildStartedAfterItsHostWasDestroyedEndsWithItsParent) {
    auto guard = std::make_shared<int>(0);
    std::weak_ptr<int> watch = guard;
    auto never = std::make_shared<AsyncOperation>();
    host->StartTask(DestroyHostThenAwaitChild(host, steps, never, std::move(guard)));
    engine->Step();
    EXPECT_EQ(engine->Tasks().Count(), 0u) << "the child waits on nothing that would end it";
    EXPECT_TRUE(watch.expired());
    never->Complete();
    engine->StepFrames(2);
    EXPECT_THAT(steps, IsEmpty());
}

// The host goes away while the scheduler is in the middle of testing the task's condition, which
// then returns true. The result must not resume the coroutine, and the scheduler may not rely on
// the host after the call.
TEST_F(TaskTest, AConditionMayDestroyItsOwnHost) {
    host->StartTask([](std::vector<std::string>& steps, Host* host) -> Task {
        co_await Until([host] {
            host->Owner().GetEngine().DestroyImmediate(host->Owner());
            return true;
        });
        steps.push_back("resumed");
    }(steps, host));
    engine->StepFrames(2);
    EXPECT_THAT(steps, IsEmpty()) << "its host is gone, so it ends instead";
    EXPECT_EQ(engine->Tasks().Count(), 0u);
}

// ---- operations ----

Task AwaitNamed(std::vector<std::string>& steps, std::string name,
                std::shared_ptr<AsyncOperation> operation) {
    co_await operation;
    steps.push_back(name);
}
Task CompleteNextFrame(std::vector<std::string>& steps, std::shared_ptr<AsyncOperation> operation) {
    co_await NextFrame();
    steps.push_back("complete");
    operation->Complete();
}

// The completing task is started between two waiters of the same operation. The waiter behind it
// resumes in the same phase, the one ahead of it a frame later, so a completion neither skips the
// queue nor goes back in it.
TEST_F(TaskTest, ACompletedOperationWakesTheTasksWhoseTurnIsStillToCome) {
    auto operation = std::make_shared<AsyncOperation>();
    host->StartTask(AwaitNamed(steps, "earlier", operation));
    host->StartTask(CompleteNextFrame(steps, operation));
    host->StartTask(AwaitNamed(steps, "later", operation));
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("complete", "later"))
        << "the earlier task's turn in this phase has passed";
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("complete", "later", "earlier"));
}

TEST_F(TaskTest, AnOperationCompletedBeforeTheTaskPhaseResumesItsTaskInThatFrame) {
    auto operation = std::make_shared<AsyncOperation>();
    host->StartTask(AwaitNamed(steps, "resumed", operation));
    // The posted function runs earlier in the frame than the task phase, so one step is enough for
    // both the completion and the resume.
    engine->MainQueue().Post([operation] { operation->Complete(); });
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("resumed"));

    steps.clear();
    // The operation is complete already, but awaiting it does not continue inside StartTask.
    host->StartTask(AwaitNamed(steps, "done already", operation));
    EXPECT_THAT(steps, IsEmpty()) << "it still waits for the task phase";
    engine->Step();
    EXPECT_THAT(steps, ElementsAre("done already"));
}

// The operation is shared and outlives the engine here. Completing it must not reach into the
// tasks or the scheduler that went away with the engine.
TEST_F(TaskTest, AnOperationMayCompleteAfterTheEngineIsGone) {
    auto operation = std::make_shared<AsyncOperation>();
    host->StartTask(AwaitNamed(steps, "resumed", operation));
    engine.reset();
    operation->Complete();
    EXPECT_THAT(steps, IsEmpty());
}

// ---- failures ----

Task FailsAfterAFrame(std::string message) {
    co_await NextFrame();
    throw std::runtime_error(message);
}
// Throws an int, which carries no message, to reach the "unknown exception" text.
Task FailsOddly() {
    co_await NextFrame();
    throw 42;
}
// The exception comes out of the condition and not out of the task's body, which gives the log
// line its different wording.
Task ConditionFails() {
    co_await Until([]() -> bool { throw std::runtime_error("no answer"); });
}
Task DestroysItsHostThenFails(Host* host) {
    co_await NextFrame();
    host->Owner().GetEngine().DestroyImmediate(host->Owner());
    throw std::runtime_error("gone");
}

// The tasks fail in start order, so the log lines can be compared as a list. The last one
// destroyed its host before it threw; with no type or path left to name, its line ends after the
// message.
TEST_F(TaskTest, FailuresAreLoggedWithTheHostsTypeAndPath) {
    Ref<SceneObject> root = SceneObject::Create("UIRoot");
    Host* panel = SceneObject::Create("Panel", root)->AddComponent<Host>().Get();
    LogCapture capture;
    panel->StartTask(FailsAfterAFrame("boom"));
    panel->StartTask(FailsOddly());
    panel->StartTask(ConditionFails());
    host->StartTask(DestroysItsHostThenFails(host));
    engine->StepFrames(2);
    EXPECT_THAT(capture.Messages(LogLevel::Error),
                ElementsAre("task failed: boom (Host on UIRoot/Panel)",
                            "task failed: unknown exception (Host on UIRoot/Panel)",
                            "task condition failed: no answer (Host on UIRoot/Panel)", "task failed: gone"));
    EXPECT_EQ(engine->Tasks().Count(), 0u);
}
}  // namespace
}  // namespace Vela::Engine::Testing
