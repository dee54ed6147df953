#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "common/Sources/Utils/Condition.h"
#include "common/Sources/Utils/Waiter.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadState.h"

using libX::utils::Condition;
using libX::utils::Waiter;

namespace {

// Three listed events and a probe of which of them are set (each probe
// takes the setting, since the events are auto-reset).
class ConditionTest : public ::testing::Test {
protected:
    ConditionTest() : w1(true), w2(true), w3(true) {}

    std::vector<bool> TakeSettings() { return {w1.Wait(0), w2.Wait(0), w3.Wait(0)}; }

    Condition condition;
    Waiter w1;
    Waiter w2;
    Waiter w3;
};

TEST_F(ConditionTest, SignalSetsTheOldestOnlyAndBroadCastTheRest) {
    condition.EnQueue(w1);
    condition.EnQueue(w2);
    condition.EnQueue(w3);

    condition.Signal();
    EXPECT_EQ((std::vector<bool>{true, false, false}), TakeSettings());

    condition.BroadCast();
    EXPECT_EQ((std::vector<bool>{false, true, true}), TakeSettings());

    // The list is empty now.
    condition.Signal();
    condition.BroadCast();
    EXPECT_EQ((std::vector<bool>{false, false, false}), TakeSettings());
}

TEST_F(ConditionTest, DeQueueRemovesOnlyTheFirstEntryAndKeepsTheOrder) {
    condition.EnQueue(w1);
    condition.EnQueue(w2);
    condition.EnQueue(w3);
    condition.DeQueue(w2);
    condition.DeQueue(w2);

    condition.Signal();
    EXPECT_EQ((std::vector<bool>{true, false, false}), TakeSettings());
    condition.Signal();
    EXPECT_EQ((std::vector<bool>{false, false, true}), TakeSettings());
    condition.Signal();
    EXPECT_EQ((std::vector<bool>{false, false, false}), TakeSettings());
}

TEST_F(ConditionTest, AWaiterListedTwiceKeepsItsLaterEntryAfterDeQueue) {
    condition.EnQueue(w1);
    condition.EnQueue(w2);
    condition.EnQueue(w1);
    condition.DeQueue(w1);

    condition.Signal();
    EXPECT_EQ((std::vector<bool>{false, true, false}), TakeSettings());
    condition.Signal();
    EXPECT_EQ((std::vector<bool>{true, false, false}), TakeSettings());
}

TEST_F(ConditionTest, DeQueueOfAnUnlistedWaiterDoesNothing) {
    condition.EnQueue(w1);
    condition.DeQueue(w3);
    condition.BroadCast();
    EXPECT_EQ((std::vector<bool>{true, false, false}), TakeSettings());
}

// Threads that queue their own events are released one by one in the order
// in which they queued.
TEST(ConditionThreadsTest, SignalReleasesWaitingThreadsInQueueOrder) {
    Condition condition;
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    std::atomic<int> queued(0);
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            Waiter mine(true);
            condition.EnQueue(mine);
            ++queued;
            if (mine.Wait()) {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            }
        });
        // The next thread queues only after this one.
        ASSERT_TRUE(testsupport::WaitFor([&] { return queued.load() == i + 1; }));
    }
    for (int i = 0; i < 3; ++i) {
        condition.Signal();
        ASSERT_TRUE(testsupport::WaitFor([&] {
            std::lock_guard<std::mutex> lock(orderMutex);
            return order.size() == static_cast<size_t>(i + 1);
        }));
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
}

TEST(ConditionThreadsTest, AWaiterThatTimedOutTakesItselfOut) {
    Condition condition;
    Waiter late(true);
    Waiter other(true);
    std::thread timedOut([&] {
        Waiter mine(true);
        condition.EnQueue(mine);
        EXPECT_FALSE(mine.Wait(20));
        condition.DeQueue(mine);
    });
    timedOut.join();
    condition.EnQueue(other);
    condition.Signal();
    EXPECT_TRUE(other.Wait(0));
}

}  // namespace
