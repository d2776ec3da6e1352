// The object pool: what it makes, what it resets, the order it hands objects back, and many
// threads taking and storing at once.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "net/MyPool.h"

namespace Vela::Testing {
namespace {

using Core::Net::MyPool;

struct Counted {
    int made = 0;
    int reset = 0;
};

TEST(MyPoolTest, AnEmptyPoolMakesWithoutResetAndAStoredOneIsResetWhenTaken) {
    int made = 0;
    int resets = 0;
    MyPool<std::unique_ptr<int>> pool([&] { return std::make_unique<int>(++made); },
                                      [&](std::unique_ptr<int>& value) {
                                          ++resets;
                                          *value += 100;
                                      });
    auto first = pool.New();
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(resets, 0) << "a fresh object is not reset";
    auto second = pool.New();
    pool.Store(std::move(first));
    pool.Store(std::move(second));
    EXPECT_EQ(pool.Count(), 2u);
    EXPECT_EQ(*pool.New(), 102) << "the last stored comes first, reset";
    EXPECT_EQ(*pool.New(), 101);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(made, 2);
    pool.Store(std::make_unique<int>(7));
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(*pool.New(), 3);
}

TEST(MyPoolTest, TheFactoryAndResetMayUseThePool) {
    // Both run outside the pool's lock: a factory that stores into its own pool must not deadlock.
    MyPool<int>* self = nullptr;
    MyPool<int> pool(
        [&] {
            if (self && self->Count() == 0) self->Store(-1);
            return 0;
        },
        [&](int&) { (void)self->Count(); });
    self = &pool;
    EXPECT_EQ(pool.New(), 0);
    EXPECT_EQ(pool.New(), -1);
}

TEST(MyPoolTest, ManyThreadsTakeAndStoreWithoutLosingObjects) {
    std::atomic<int> made{0};
    MyPool<std::unique_ptr<int>> pool([&] { return std::make_unique<int>(made.fetch_add(1)); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool] {
            for (int i = 0; i < 2000; ++i) {
                auto value = pool.New();
                pool.Store(std::move(value));
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_LE(made.load(), 4);
    EXPECT_EQ(pool.Count(), static_cast<std::size_t>(made.load()));
}

}  // namespace
}  // namespace Vela::Testing
