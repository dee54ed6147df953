#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/Sources/Utils/Waiter.h"
#include "common/Sources/Utils/Deadline.h"
#include "tests/support/TempDir.h"

using libX::utils::Waiter;

namespace {

long long MicrosOf(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

TEST(WaiterTest, ZeroWaitAnswersAtOnceAndAutoResetTakesTheSetting) {
    Waiter event(true);
    EXPECT_FALSE(event.Wait(0));
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(WaiterTest, SetsInARowBeforeAnyWaitCountAsOne) {
    Waiter event(true);
    event.Set();
    event.Set();
    event.Set();
    EXPECT_TRUE(event.Wait());
    EXPECT_FALSE(event.Wait(0));
}

TEST(WaiterTest, ManualResetReleasesEveryWaitUntilReset) {
    Waiter event(false);
    event.Set();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(event.Wait(0));
        EXPECT_TRUE(event.Wait());
    }
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(WaiterTest, ResetClearsAPendingAutoResetSetting) {
    Waiter event(true);
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(WaiterTest, DeadlineCarriesMicrosecondsIntoSeconds) {
    const struct {
        long sec;
        long usec;
        unsigned int ms;
        long wantSec;
        long wantNsec;
    } kCases[] = {
        {100, 0, 0, 100, 0},
        {100, 999900, 1500, 102, 499900000},
        {100, 500000, 500, 101, 0},
        {100, 499999, 500, 100, 999999000},
        {100, 1, 4294967295u, 4295067, 295001000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ms);
        timeval now;
        now.tv_sec = c.sec;
        now.tv_usec = c.usec;
        const timespec deadline = libX::utils::Deadline(now, c.ms);
        EXPECT_EQ(c.wantSec, deadline.tv_sec);
        EXPECT_EQ(c.wantNsec, deadline.tv_nsec);
    }
}

TEST(WaiterTest, TimedWaitOnAClearEventEndsNoEarlierThanItsDeadline) {
    Waiter event(true);
    const timespec deadline = libX::utils::DeadlineFromNow(CLOCK_MONOTONIC, 60);
    EXPECT_FALSE(event.Wait(60));
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    EXPECT_GE(MicrosOf(end), MicrosOf(deadline));
}

TEST(WaiterTest, SetFromAnotherThreadEndsAnUntimedWait) {
    Waiter event(true);
    std::thread setter([&event] { event.Set(); });
    EXPECT_TRUE(event.Wait());
    setter.join();
}

// Three threads wait on one auto-reset event: each Set releases exactly one.
TEST(WaiterTest, EachAutoResetSetReleasesExactlyOneWaiter) {
    Waiter event(true);
    std::atomic<int> released(0);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait()) {
                ++released;
            }
        });
    }
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        event.Set();
        ASSERT_TRUE(testsupport::WaitFor([&] { return released.load() == round; }));
        // No second waiter may follow on the same setting.
        EXPECT_FALSE(testsupport::WaitFor([&] { return released.load() > round; },
                                          std::chrono::milliseconds(50)));
    }
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_FALSE(event.Wait(0));
}

TEST(WaiterTest, ManualResetSetReleasesAllWaiters) {
    Waiter event(false);
    std::atomic<int> released(0);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(10000)) {
                ++released;
            }
        });
    }
    event.Set();
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(3, released.load());
}

}  // namespace
