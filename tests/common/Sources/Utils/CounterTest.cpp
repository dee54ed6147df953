#include "common/Sources/Utils/Counter.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using libX::utils::Counter;

void OnThreads(int threads, int callsEach, const std::function<void()>& call) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = 0; i < callsEach; ++i) {
                call();
            }
        });
    }
    for (auto& t : pool) {
        t.join();
    }
}

TEST(CounterTest, StartsAtZeroAndCountsBothWays) {
    Counter counter;
    EXPECT_EQ(0, counter.Count());
    counter.Decement();
    EXPECT_EQ(-1, counter.Count());
    counter.Incement();
    counter.Incement();
    EXPECT_EQ(1, counter.Count());
}

TEST(CounterTest, ConcurrentChangesAreNeverLost) {
    Counter counter;
    OnThreads(4, 250, [&] { counter.Incement(); });
    EXPECT_EQ(1000, counter.Count());
    OnThreads(4, 100, [&] { counter.Decement(); });
    EXPECT_EQ(600, counter.Count());
}

TEST(CounterTest, IncrementsAndDecrementsAtOnceCancelOut) {
    Counter counter;
    std::thread up([&] {
        for (int i = 0; i < 5000; ++i) {
            counter.Incement();
        }
    });
    std::thread down([&] {
        for (int i = 0; i < 5000; ++i) {
            counter.Decement();
        }
    });
    up.join();
    down.join();
    EXPECT_EQ(0, counter.Count());
}

}  // namespace
