#include "common/Sources/Utils/AtomicCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

namespace {

TEST(AtomicCounterTest, PrefixAndPostfixReturnNewAndOldValues) {
    AtomicCounter counter;
    EXPECT_EQ(counter.value(), 0);
    EXPECT_TRUE(!counter);
    EXPECT_EQ(++counter, 1);
    EXPECT_EQ(counter++, 1);
    EXPECT_EQ(static_cast<int>(counter), 2);
    EXPECT_FALSE(!counter);
    EXPECT_EQ(counter--, 2);
    EXPECT_EQ(--counter, 0);
    EXPECT_TRUE(!counter);
    EXPECT_EQ(--counter, -1);
    EXPECT_FALSE(!counter);
}

TEST(AtomicCounterTest, CopyAndAssignTakeTheValue) {
    AtomicCounter source(41);
    AtomicCounter copy(source);
    ++source;
    EXPECT_EQ(copy.value(), 41);
    copy = source;
    EXPECT_EQ(copy.value(), 42);
    copy = 7;
    EXPECT_EQ(copy.value(), 7);
    EXPECT_EQ(source.value(), 42);
}

TEST(AtomicCounterTest, ArithmeticWraps) {
    AtomicCounter counter(INT_MAX);
    EXPECT_EQ(++counter, INT_MIN);
    EXPECT_EQ(counter--, INT_MIN);
    EXPECT_EQ(counter.value(), INT_MAX);
}

TEST(AtomicCounterTest, ConcurrentStepsAreNotLost) {
    AtomicCounter counter;
    const int kThreads = 4;
    const int kSteps = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&counter, t] {
            for (int i = 0; i < kSteps; ++i) {
                if (t % 2 == 0) {
                    ++counter;
                } else {
                    counter++;
                }
            }
            for (int i = 0; i < kSteps / 2; ++i) {
                --counter;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter.value(), kThreads * kSteps / 2);
}

}  // namespace
