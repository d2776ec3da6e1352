#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "EngineFixture.h"

namespace Vela::Engine::Testing {
namespace {

class MainThreadQueueTest : public EngineTest {};

TEST_F(MainThreadQueueTest, WorkPostedByOtherThreadsRunsOnTheMainThreadInPostingOrder) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> order;
    bool allOnMain = true;
    std::shared_ptr<MainThreadQueue> queue = engine->MainQueueHandle();

    std::thread worker([&, queue] {
        for (int i = 0; i < 100; ++i)
            queue->Post([&, i] {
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
    engine->MainQueue().Post([&] { engine->MainQueue().Post([&] { ++second; }); });
    engine->Step();
    EXPECT_EQ(second, 0);
    engine->Step();
    EXPECT_EQ(second, 1);
}

TEST_F(MainThreadQueueTest, AThreadMayOutliveTheEngineAndStillPost) {
    std::promise<void> engineGone;
    std::thread worker([queue = engine->MainQueueHandle(), gone = engineGone.get_future()]() mutable {
        gone.wait();
        queue->Post([] {});
        queue->Post([] {});
    });
    std::shared_ptr<MainThreadQueue> queue = engine->MainQueueHandle();
    engine.reset();
    engineGone.set_value();
    worker.join();
    EXPECT_EQ(queue->Pending(), 2u) << "kept, never run, with no engine left";
}

}  // namespace
}  // namespace Vela::Engine::Testing
