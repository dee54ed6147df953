#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/Sources/Thread/NotificationQueue.h"
#include "common/Sources/Thread/NotificationQueuePriority.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadState.h"

using libX::utils::AutoPtr;
using libX::utils::Notification;
using libX::utils::NotificationQueue;
using libX::utils::NotificationQueuePriority;
using testsupport::WaitFor;

namespace {

// A notification with a name that counts its destructions.
class NamedNote : public Notification {
public:
    explicit NamedNote(std::string name, std::atomic<int>* destroyed = nullptr)
        : m_name(std::move(name)), m_destroyed(destroyed) {}
    const std::string& Name() const { return m_name; }

protected:
    ~NamedNote() override {
        if (m_destroyed != nullptr) {
            ++*m_destroyed;
        }
    }

private:
    std::string m_name;
    std::atomic<int>* m_destroyed;
};

// Name of a dequeued notification ("" for null), giving up its reference.
std::string Take(Notification* n) {
    if (n == nullptr) {
        return "";
    }
    std::string name = static_cast<NamedNote*>(n)->Name();
    n->Release();
    return name;
}

long long NowMicros() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec;
}

TEST(NotificationTest, LastReleaseDeletesThroughTheMostDerivedDestructor) {
    std::atomic<int> destroyed(0);
    Notification* n = new NamedNote("a", &destroyed);
    n->Duplicate();
    EXPECT_EQ(2, n->ReferenceCount());
    n->Release();
    EXPECT_EQ(0, destroyed.load());
    n->Release();
    EXPECT_EQ(1, destroyed.load());
}

TEST(NotificationTest, AutoPtrTakesOverCopiesAndReleases) {
    std::atomic<int> destroyed(0);
    {
        AutoPtr<NamedNote> first(new NamedNote("a", &destroyed));
        EXPECT_EQ(1, first->ReferenceCount());
        AutoPtr<Notification> copy(first);
        EXPECT_EQ(2, first->ReferenceCount());
        AutoPtr<Notification> other(new NamedNote("b", &destroyed));
        other = copy;  // releases "b"
        EXPECT_EQ(1, destroyed.load());
        EXPECT_EQ(3, first->ReferenceCount());
        other = copy;  // the same object: unchanged
        EXPECT_EQ(3, first->ReferenceCount());
    }
    EXPECT_EQ(2, destroyed.load());
}

TEST(NotificationQueueTest, DequeueKeepsOrderAndPutsUrgentFirst) {
    NotificationQueue queue;
    EXPECT_TRUE(queue.Empty());
    queue.Enqueue(new NamedNote("a"));
    queue.Enqueue(new NamedNote("b"));
    queue.EnqueueUrgent(new NamedNote("c"));
    EXPECT_EQ(3, queue.Size());
    EXPECT_EQ("c", Take(queue.Dequeue()));
    EXPECT_EQ("a", Take(queue.Dequeue()));
    EXPECT_EQ("b", Take(queue.Dequeue()));
    EXPECT_EQ("", Take(queue.Dequeue()));
    EXPECT_TRUE(queue.Empty());
}

TEST(NotificationQueueTest, ClearAndDestructionReleaseQueuedNotifications) {
    std::atomic<int> destroyed(0);
    {
        NotificationQueue queue;
        queue.Enqueue(new NamedNote("a", &destroyed));
        queue.Enqueue(new NamedNote("b", &destroyed));
        queue.Clear();
        EXPECT_EQ(2, destroyed.load());
        EXPECT_EQ(0, queue.Size());
        queue.Enqueue(new NamedNote("c", &destroyed));
    }
    EXPECT_EQ(3, destroyed.load());
}

TEST(NotificationQueuePriorityTest, SmallestPriorityFirstAndEqualOnesInOrder) {
    NotificationQueuePriority queue;
    queue.Enqueue(new NamedNote("x"), 5);
    queue.Enqueue(new NamedNote("y"), 1);
    queue.Enqueue(new NamedNote("z"), 5);
    queue.Enqueue(new NamedNote("w"), -3);
    EXPECT_EQ(4, queue.Size());
    EXPECT_EQ("w", Take(queue.Dequeue()));
    EXPECT_EQ("y", Take(queue.Dequeue()));
    EXPECT_EQ("x", Take(queue.Dequeue()));
    EXPECT_EQ("z", Take(queue.Dequeue()));
    EXPECT_EQ("", Take(queue.Dequeue()));
    EXPECT_TRUE(queue.Empty());
}

// The waiting behaviour is the same for both queues; these adaptors give
// them one enqueue.
struct FifoQueue {
    NotificationQueue queue;
    void Put(const std::string& name) { queue.Enqueue(new NamedNote(name)); }
    bool HasWaiters() { return queue.HasIdleThreads(); }
};

struct PriorityQueue {
    NotificationQueuePriority queue;
    void Put(const std::string& name) { queue.Enqueue(new NamedNote(name), 0); }
    // This queue has no HasIdleThreads: a consumer that waits is one that
    // sleeps in the kernel.
    bool HasWaiters() { return true; }
};

template <typename Q>
class WaitingQueueTest : public ::testing::Test {
protected:
    // Starts a consumer and returns once it waits, so consumers begin to
    // wait in the order they are started. A consumer with a time-out may
    // already be done by then on a busy machine.
    void StartConsumer(std::function<Notification*(decltype(Q::queue)&)> dequeue) {
        const size_t index = m_threads.size();
        const int doneBefore = m_done.load();
        m_results.emplace_back();
        m_tids.emplace_back(0);
        std::atomic<pid_t>* tid = &m_tids.back();
        std::string* result = &m_results.back();
        m_threads.emplace_back([this, dequeue, tid, result] {
            *tid = testsupport::CurrentTid();
            *result = "waiting";
            *result = Take(dequeue(q.queue));
            ++m_done;
        });
        ASSERT_TRUE(WaitFor([&] { return m_tids[index].load() != 0; }));
        const pid_t consumer = m_tids[index].load();
        ASSERT_TRUE(WaitFor([&] {
            return m_done.load() > doneBefore ||
                   (testsupport::IsBlocked(consumer) && q.HasWaiters());
        }));
    }
    void JoinAll() {
        for (auto& t : m_threads) {
            t.join();
        }
        m_threads.clear();
    }
    void TearDown() override {
        q.queue.WakeUpAll();
        JoinAll();
    }

    Q q;
    std::atomic<int> m_done{0};
    std::deque<std::string> m_results;
    std::deque<std::atomic<pid_t>> m_tids;
    std::vector<std::thread> m_threads;
};

using QueueKinds = ::testing::Types<FifoQueue, PriorityQueue>;
TYPED_TEST_SUITE(WaitingQueueTest, QueueKinds);

TYPED_TEST(WaitingQueueTest, WaitersAreServedInTheOrderTheyBeganToWait) {
    for (int i = 0; i < 3; ++i) {
        this->StartConsumer([](auto& queue) { return queue.WaitDequeue(); });
    }
    const char* names[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        this->q.Put(names[i]);
        // Handed over directly: nothing stays queued.
        EXPECT_EQ(0, this->q.queue.Size());
        ASSERT_TRUE(WaitFor([&] { return this->m_done.load() == i + 1; }));
    }
    this->JoinAll();
    EXPECT_EQ((std::deque<std::string>{"first", "second", "third"}), this->m_results);
    EXPECT_TRUE(this->q.queue.Empty());
}

TYPED_TEST(WaitingQueueTest, TimedOutWaiterLeavesTheWaitList) {
    // The first consumer gives up while a second one waits behind it; the
    // next notification must reach the second. Its time-out leaves the second
    // time to begin waiting even on a busy machine.
    this->StartConsumer([](auto& queue) { return queue.WaitDequeue(1000); });
    this->StartConsumer([](auto& queue) { return queue.WaitDequeue(); });
    ASSERT_TRUE(WaitFor([&] { return this->m_done.load() == 1; }));
    EXPECT_EQ("", this->m_results[0]);
    this->q.Put("late");
    ASSERT_TRUE(WaitFor([&] { return this->m_done.load() == 2; }));
    this->JoinAll();
    EXPECT_EQ("late", this->m_results[1]);
    EXPECT_EQ(0, this->q.queue.Size());
}

TYPED_TEST(WaitingQueueTest, TimedWaitOnAnEmptyQueueEndsAfterItsTime) {
    const long long start = NowMicros();
    EXPECT_EQ(nullptr, this->q.queue.WaitDequeue(50));
    EXPECT_GE(NowMicros() - start, 50000);
}

TYPED_TEST(WaitingQueueTest, TimedWaitTakesAQueuedNotificationAtOnce) {
    this->q.Put("ready");
    EXPECT_EQ("ready", Take(this->q.queue.WaitDequeue(10000)));
}

TYPED_TEST(WaitingQueueTest, WakeUpAllReturnsNullToEveryWaiterOnce) {
    // Without waiters it does nothing: a later wait still times out.
    this->q.queue.WakeUpAll();
    EXPECT_EQ(nullptr, this->q.queue.WaitDequeue(10));

    this->StartConsumer([](auto& queue) { return queue.WaitDequeue(); });
    this->StartConsumer([](auto& queue) { return queue.WaitDequeue(60000); });
    this->q.queue.WakeUpAll();
    ASSERT_TRUE(WaitFor([&] { return this->m_done.load() == 2; }));
    this->JoinAll();
    EXPECT_EQ((std::deque<std::string>{"", ""}), this->m_results);
    // The wait list is empty: a notification now stays queued.
    this->q.Put("kept");
    EXPECT_EQ(1, this->q.queue.Size());
}

TEST(NotificationQueueTest, HasIdleThreadsFollowsTheWaitList) {
    NotificationQueue queue;
    EXPECT_FALSE(queue.HasIdleThreads());
    std::string got;
    std::thread consumer([&] { got = Take(queue.WaitDequeue()); });
    ASSERT_TRUE(WaitFor([&] { return queue.HasIdleThreads(); }));
    queue.Enqueue(new NamedNote("n"));
    EXPECT_FALSE(queue.HasIdleThreads());
    consumer.join();
    EXPECT_EQ("n", got);
}

TEST(NotificationQueueTest, DefaultIsOneInstanceForAllThreads) {
    NotificationQueue* seen[2] = {nullptr, nullptr};
    NotificationQueuePriority* seenPriority[2] = {nullptr, nullptr};
    std::thread a([&] {
        seen[0] = NotificationQueue::Default();
        seenPriority[0] = NotificationQueuePriority::Default();
    });
    std::thread b([&] {
        seen[1] = NotificationQueue::Default();
        seenPriority[1] = NotificationQueuePriority::Default();
    });
    a.join();
    b.join();
    ASSERT_NE(nullptr, seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], NotificationQueue::Default());
    ASSERT_NE(nullptr, seenPriority[0]);
    EXPECT_EQ(seenPriority[0], seenPriority[1]);
}

}  // namespace
