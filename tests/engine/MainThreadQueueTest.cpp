/*
 * Posts jobs to the engine's main-thread queue, from worker threads and from the main thread, and
 * checks when, where and in what order a step runs them. Jobs may carry an owner's id, which drops
 * them once the owner is gone and names it in error messages. For the time budget the jobs advance
 * the virtual clock themselves, so how many fit in a frame does not depend on the machine. Workers
 * hold a shared handle to the queue, which keeps it alive beyond the engine.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Log.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;

class MainThreadQueueTest : public EngineTest {};

TEST_F(MainThreadQueueTest, WorkPostedByOtherThreadsRunsOnTheMainThreadInPostingOrder) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> order;
    bool allOnMain = true;
    std::shared_ptr<MainThreadQueue> queue = engine->MainQueueHandle();

    std::thread worker([&, queue] {
        for (int i = 0; i < 100; ++i)
            queue->Post([&, i] {
                // The list needs no lock: the worker only posts, and the job bodies run later
                // during the main thread's step.
                order.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the next frame";
    engine->Step();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST_F(MainThreadQueueTest, WorkPostedWhileDrainingWaitsForTheNextFrame) {
    int second = 0;
    // The inner post happens while the queue is being drained; running it in the same drain would
    // let a job that posts itself again hold the frame forever.
    engine->MainQueue().Post([&] { engine->MainQueue().Post([&] { ++second; }); });
    engine->Step();
    EXPECT_EQ(second, 0);
    engine->Step();
    EXPECT_EQ(second, 1);
}

TEST_F(MainThreadQueueTest, AThreadMayOutliveTheEngineAndStillPost) {
    std::promise<void> engineGone;
    // The worker waits on the future until the engine is gone, so both posts surely come after its
    // destruction.
    std::thread worker([queue = engine->MainQueueHandle(), gone = engineGone.get_future()]() mutable {
        gone.wait();
        queue->Post([] {});
        queue->Post([] {});
    });
    // Taken before the engine is destroyed, to count the pending jobs afterwards.
    std::shared_ptr<MainThreadQueue> queue = engine->MainQueueHandle();
    engine.reset();
    engineGone.set_value();
    worker.join();
    EXPECT_EQ(queue->Pending(), 2u) << "kept, never run, with no engine left";
}

TEST_F(MainThreadQueueTest, WorkForAnOwnerThatIsGoneIsDropped) {
    Ref<SceneObject> object = SceneObject::Create("Panel");
    Recorder* doomed = object->AddComponent<Recorder>().Get();
    Recorder* kept = SceneObject::Create("Kept")->AddComponent<Recorder>().Get();
    std::vector<std::string> ran;
    auto watch = std::make_shared<int>(0);
    // A weak pointer shows when the last copy of the captured value is released. The test moves
    // its own copy into the worker, so it does not keep the value alive itself.
    std::weak_ptr<int> captured = watch;
    // The ids are read here on the main thread as the captures are made; the worker never touches
    // the objects.
    std::thread worker([&, queue = engine->MainQueueHandle(), doomedId = doomed->Id(),
                        objectId = object->Id(), keptId = kept->Id(), watch = std::move(watch)] {
        queue->Post(doomedId, [&ran, watch] { ran.push_back("doomed"); });
        queue->Post(objectId, [&ran] { ran.push_back("object"); });
        queue->Post(keptId, [&ran] { ran.push_back("kept"); });
        queue->Post([&ran] { ran.push_back("ownerless"); });
    });
    worker.join();
    // Only the component is destroyed. Its object lives on, so the job posted under the object's
    // id still runs.
    engine->DestroyImmediate(*doomed);
    engine->Step();
    EXPECT_THAT(ran, ElementsAre("object", "kept", "ownerless"));
    EXPECT_TRUE(captured.expired()) << "the dropped work's captures are released";
    EXPECT_EQ(engine->MainQueue().Pending(), 0u);
}

TEST_F(MainThreadQueueTest, TheBudgetLeavesTheRestInOrderForTheNextFrame) {
    VirtualClock& clock = *engine->GetVirtualClock();
    engine->SetMainQueueBudget(0.004);
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i)
        engine->MainQueue().Post([&, i] {
            ran.push_back(i);
            clock.Advance(0.003);
        });
    // After the first job 0.003 s are used, less than 0.004, so a second starts and ends at 0.006.
    // The budget is compared between jobs; a running job is not interrupted.
    engine->Step();
    EXPECT_THAT(ran, ElementsAre(0, 1)) << "the second job used the budget up";
    // Joins behind the leftovers 2, 3 and 4, so the next frames run 2 and 3, then 4 and 5.
    engine->MainQueue().Post([&] { ran.push_back(5); });
    engine->Step();
    EXPECT_THAT(ran, ElementsAre(0, 1, 2, 3));
    engine->Step();
    EXPECT_THAT(ran, ElementsAre(0, 1, 2, 3, 4, 5));
}

TEST_F(MainThreadQueueTest, AJobOverTheBudgetStillRunsOnePerFrame) {
    VirtualClock& clock = *engine->GetVirtualClock();
    int ran = 0;
    for (int i = 0; i < 3; ++i)
        engine->MainQueue().Post([&] {
            ++ran;
            clock.Advance(1.0);
        });
    // A job of 1 s uses up the budget by itself, yet one runs in each frame; otherwise an
    // expensive job would block the queue for good.
    engine->Step();
    EXPECT_EQ(ran, 1);
    engine->Step();
    EXPECT_EQ(ran, 2);
    engine->SetMainQueueBudget(0);  // no limit
    engine->MainQueue().Post([&] { clock.Advance(1.0); });
    // Drain returns the number of jobs run: the one left over and the one just posted, although
    // together they take 2 s.
    EXPECT_EQ(engine->MainQueue().Drain(clock, engine->MainQueueBudget()), 2u);
}

TEST_F(MainThreadQueueTest, AThrowingJobIsLoggedWithItsOwnerAndTheOthersRun) {
    Ref<SceneObject> root = SceneObject::Create("UIRoot");
    Ref<SceneObject> panel = SceneObject::Create("Panel", root);
    Recorder* recorder = panel->AddComponent<Recorder>().Get();
    MainThreadQueue& queue = engine->MainQueue();
    int ran = 0;
    // The owner's id decides the suffix: a component gives its type and path, an object its path
    // alone, and a job without an owner gives none.
    queue.Post(recorder->Id(), [] { throw std::runtime_error("boom"); });
    queue.Post(panel->Id(), [] { throw 42; });
    queue.Post([] { throw std::runtime_error("nobody's"); });
    queue.Post(recorder->Id(), [&] {
        // The job destroys its owner before throwing, so the message has nothing left to name.
        engine->DestroyImmediate(panel);
        throw std::runtime_error("gone");
    });
    queue.Post([&] { ++ran; });
    LogCapture capture;
    engine->Step();
    EXPECT_THAT(capture.Messages(LogLevel::Error),
                ElementsAre("main-thread job failed: boom (Recorder on UIRoot/Panel)",
                            "main-thread job failed: unknown exception (UIRoot/Panel)",
                            "main-thread job failed: nobody's", "main-thread job failed: gone"));
    EXPECT_EQ(ran, 1);
}

TEST_F(MainThreadQueueTest, ThreadsPostWhileTheMainThreadDrainsWithABudget) {
    constexpr int kThreads = 4, kJobsEach = 500;
    VirtualClock& clock = *engine->GetVirtualClock();
    // Nine jobs make 0.009, so a tenth starts; at 0.010 the budget is exceeded. Half a millisecond
    // of slack keeps rounding in the sum from changing the count.
    engine->SetMainQueueBudget(0.0095);  // ten jobs of 1 ms
    Recorder* owner = SceneObject::Create("Owner")->AddComponent<Recorder>().Get();
    std::vector<std::vector<int>> seen(kThreads);
    std::shared_ptr<MainThreadQueue> queue = engine->MainQueueHandle();
    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t, queue, ownerId = owner->Id()] {
            for (int i = 0; i < kJobsEach; ++i) {
                auto job = [&, t, i] {
                    seen[t].push_back(i);
                    clock.Advance(0.001);
                };
                // Mixes owned and ownerless jobs, so the order check below also covers the order
                // between the two kinds.
                if (i % 2) queue->Post(ownerId, job);
                else queue->Post(job);
            }
            // Raised after the thread's last post. The loop below reads it before the pending
            // count, so once all threads have finished, an empty queue stays empty.
            ++finished;
        });
    int frames = 0;
    while (finished < kThreads || queue->Pending() > 0) {
        engine->Step();
        ++frames;
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t{kJobsEach});
        EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
    }
    // 2000 jobs at ten per frame need at least 200 frames; there may be more, as some frames find
    // fewer jobs waiting.
    EXPECT_GE(frames, kThreads * kJobsEach / 10) << "at most ten jobs fit in a frame's budget";
}

}  // namespace
}  // namespace Vela::Engine::Testing
