// Engine entry points stop the program when called from another thread, in the builds that check
// (debug and sanitizer builds).

#include <gtest/gtest.h>

#include <thread>

#include "EngineFixture.h"

namespace Vela::Engine::Testing {
namespace {

TEST(MainThreadCheckTest, OnlyTheEnginesThreadIsTheMainThread) {
    EXPECT_TRUE(IsMainThread()) << "no engine runs: every thread may prepare one";
    Engine engine;
    bool workerIsMain = true;
    std::thread([&] { workerIsMain = IsMainThread(); }).join();
    EXPECT_TRUE(IsMainThread());
    EXPECT_FALSE(workerIsMain);
}

TEST(MainThreadCheckTest, AnEngineCallFromAnotherThreadStopsTheProgram) {
#if defined(VELA_THREAD_CHECKS) && VELA_THREAD_CHECKS
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Engine engine;
            std::thread([&] { engine.CreateObject("FromAWorker"); }).join();
        },
        "engine call CreateObject from a thread other than the engine's main thread");
#else
    GTEST_SKIP() << "this build does not check threads (debug and sanitizer builds do)";
#endif
}

}  // namespace
}  // namespace Vela::Engine::Testing
