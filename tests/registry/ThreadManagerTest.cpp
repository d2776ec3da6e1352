// The worker-thread manager with a real worker thread: results come back on the main thread during
// a frame, and nothing comes back once the component is gone. The tests block on the manager's
// WaitUntilIdle() or on latches, never on time.

#include <gtest/gtest.h>

#include <any>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "registry/ThreadManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace Vela {
namespace {

using Engine::LogLevel;

class ThreadManagerTest : public ::testing::Test {
protected:
    ThreadManagerTest() {
        host = Engine::SceneObject::Create("GameManager");
        manager = host->AddComponent<ThreadManager>().Get();
        // Sums its integer values; runs on the worker.
        manager->RegisterHandler("sum", [](const ThreadEvent& ev) {
            int total = 0;
            for (const std::any& value : ev.EvParams) total += std::any_cast<int>(value);
            return NotiData{"sumDone", total};
        });
    }

    ThreadEvent Sum(std::vector<int> values) {
        ThreadEvent ev{"sum", {}};
        for (int v : values) ev.EvParams.emplace_back(v);
        return ev;
    }

    Engine::LogCapture log;
    Engine::Engine engine;
    Engine::Ref<Engine::SceneObject> host = nullptr;
    ThreadManager* manager = nullptr;
};

TEST_F(ThreadManagerTest, ResultsArriveOnTheMainThreadDuringAFrameInOrder) {
    std::thread::id handlerThread;
    manager->RegisterHandler("where", [&handlerThread](const ThreadEvent&) {
        handlerThread = std::this_thread::get_id();
        return NotiData{"here", {}};
    });
    std::vector<std::string> done;
    std::vector<int> sums;
    std::thread::id callbackThread;
    manager->AddEvent(Sum({1, 2, 3}), [&](NotiData data) {
        done.push_back(data.evName);
        sums.push_back(std::any_cast<int>(data.evParam));
        callbackThread = std::this_thread::get_id();
    });
    manager->AddEvent({"where", {}}, [&](NotiData data) { done.push_back(data.evName); });
    manager->AddEvent(Sum({40, 2}), [&](NotiData data) { sums.push_back(std::any_cast<int>(data.evParam)); });

    manager->WaitUntilIdle();
    EXPECT_TRUE(done.empty());  // results wait for the next frame
    engine.Step();
    EXPECT_EQ(done, (std::vector<std::string>{"sumDone", "here"}));
    EXPECT_EQ(sums, (std::vector<int>{6, 42}));
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

TEST_F(ThreadManagerTest, UnknownKeyAndFailingHandlerAreLoggedAndDropped) {
    manager->RegisterHandler("broken",
                             [](const ThreadEvent&) -> NotiData { throw std::runtime_error("disk full"); });
    int calls = 0;
    manager->AddEvent({"nobody", {}}, [&](NotiData) { ++calls; });
    EXPECT_EQ(log.Messages(LogLevel::Error),
              (std::vector<std::string>{"ThreadManager: no handler for event nobody"}));

    manager->AddEvent({"broken", {}}, [&](NotiData) { ++calls; });
    manager->AddEvent(Sum({5}), [&](NotiData) { ++calls; });  // the worker goes on after a failure
    manager->WaitUntilIdle();
    engine.Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.Messages(LogLevel::Error),
              (std::vector<std::string>{"ThreadManager: no handler for event nobody",
                                        "ThreadManager: event broken failed: disk full"}));
}

TEST_F(ThreadManagerTest, NoCallbackRunsAfterTheComponentIsDestroyed) {
    // One result already posted to the main thread, one job running, more waiting behind it.
    auto token = std::make_shared<int>(0);
    int calls = 0;
    manager->AddEvent(Sum({1}), [&calls, token](NotiData) { ++calls; });
    manager->WaitUntilIdle();

    std::promise<void> started, release;
    std::shared_future<void> gate = release.get_future().share();
    manager->RegisterHandler("slow", [&started, gate](const ThreadEvent&) {
        started.set_value();
        gate.wait();
        return NotiData{"slowDone", {}};
    });
    manager->AddEvent({"slow", {}}, [&calls, token](NotiData) { ++calls; });
    started.get_future().wait();
    for (int i = 0; i < 5; ++i) manager->AddEvent(Sum({i}), [&calls, token](NotiData) { ++calls; });

    release.set_value();  // the running job may finish; destroying joins the worker
    engine.DestroyImmediate(host);
    engine.StepFrames(3);

    EXPECT_EQ(calls, 0);
    EXPECT_EQ(token.use_count(), 1);  // every callback was released, none kept by a dead worker
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

TEST(ThreadManagerTeardownTest, EngineShutdownWithJobsPendingIsClean) {
    Engine::LogCapture log;
    int calls = 0;
    {
        Engine::Engine engine;
        auto manager = Engine::SceneObject::Create("GameManager")->AddComponent<ThreadManager>();
        manager->RegisterHandler("echo", [](const ThreadEvent& ev) { return NotiData{ev.Key, {}}; });
        for (int i = 0; i < 20; ++i) manager->AddEvent({"echo", {}}, [&calls](NotiData) { ++calls; });
    }
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

}  // namespace
}  // namespace Vela
