#include "common/Libraries/Utils/BlockingQueue.h"

#include "common/Sources/Utils/Deadline.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using libX::utils::BlockingQueue;
using testsupport::WaitFor;

TEST(BlockingQueueTest, DeadlineCarriesMicrosecondsIntoSeconds) {
    const struct {
        long sec;
        long usec;
        unsigned int ms;
        long wantSec;
        long wantNsec;
    } kCases[] = {
        {100, 0, 0, 100, 0},
        {100, 500000, 10, 100, 510000000},
        {100, 999900, 1500, 102, 499900000},  // 1.5 s ahead, not 0.5 s
        {100, 0, 1000, 101, 0},
        {100, 999999, 1, 101, 999000},
        {0, 0, 4294967295u, 4294967, 295000000},  // no overflow of ms * 1000
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.sec) + "s " + std::to_string(c.usec) + "us + " +
                     std::to_string(c.ms) + "ms");
        struct timeval now;
        now.tv_sec = c.sec;
        now.tv_usec = c.usec;
        const struct timespec d = libX::utils::Deadline(now, c.ms);
        EXPECT_EQ(c.wantSec, static_cast<long>(d.tv_sec));
        EXPECT_EQ(c.wantNsec, d.tv_nsec);
    }
}

TEST(BlockingQueueTest, ElementsComeOutInPushOrderByAnyPop) {
    BlockingQueue<std::string, 2048> q;
    EXPECT_TRUE(q.Empty());
    q.Push("one");
    q.Push("two");
    q.Push("three");
    EXPECT_FALSE(q.Empty());
    std::string out;
    ASSERT_TRUE(q.TryPop(out));
    EXPECT_EQ("one", out);
    ASSERT_TRUE(q.Pop(out, 10));
    EXPECT_EQ("two", out);
    ASSERT_TRUE(q.TryPop(out));
    EXPECT_EQ("three", out);
    EXPECT_TRUE(q.Empty());
}

TEST(BlockingQueueTest, EmptyQueuePopsLeaveOutputUnchanged) {
    BlockingQueue<std::string, 4> q;
    std::string out = "untouched";
    EXPECT_FALSE(q.TryPop(out));
    EXPECT_FALSE(q.Pop(out, 0));
    EXPECT_EQ("untouched", out);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(q.Pop(out, 10));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9));
    EXPECT_EQ("untouched", out);
}

TEST(BlockingQueueTest, BlockedPopReturnsThePushedElement) {
    BlockingQueue<int, 8> q;
    std::atomic<bool> done(false);
    bool popped = false;
    int value = 0;
    std::thread consumer([&] {
        popped = q.Pop(value, 60000);
        done = true;
    });
    q.Push(42);
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    consumer.join();
    EXPECT_TRUE(popped);
    EXPECT_EQ(42, value);
}

TEST(BlockingQueueTest, FullQueueBlocksPushUntilAPopMakesRoom) {
    BlockingQueue<int, 2048> q;
    for (int i = 0; i < 2048; ++i) {
        q.Push(i);
    }
    std::atomic<bool> pushed(false);
    std::thread producer([&] {
        q.Push(2048);
        pushed = true;
    });
    // The 2049th push must still be waiting.
    EXPECT_FALSE(WaitFor([&] { return pushed.load(); }, std::chrono::milliseconds(100)));

    int out = -1;
    ASSERT_TRUE(q.TryPop(out));
    EXPECT_EQ(0, out);
    ASSERT_TRUE(WaitFor([&] { return pushed.load(); }));
    producer.join();

    for (int want = 1; want <= 2048; ++want) {
        ASSERT_TRUE(q.TryPop(out));
        ASSERT_EQ(want, out);
    }
    EXPECT_TRUE(q.Empty());
}

namespace {

// Copy assignment throws while `fail` is set.
struct Fragile {
    static bool fail;
    int value = 0;
    Fragile() = default;
    explicit Fragile(int v) : value(v) {}
    Fragile(const Fragile&) = default;
    Fragile& operator=(const Fragile& other) {
        if (fail) {
            throw std::runtime_error("copy failed");
        }
        value = other.value;
        return *this;
    }
};
bool Fragile::fail = false;

}  // namespace

TEST(BlockingQueueTest, ThrowingCopyReleasesTheLockAndKeepsTheElement) {
    BlockingQueue<Fragile, 4> q;
    q.Push(Fragile(7));
    Fragile out;
    Fragile::fail = true;
    EXPECT_THROW(q.TryPop(out), std::runtime_error);
    EXPECT_THROW(q.Pop(out, 10), std::runtime_error);
    Fragile::fail = false;
    q.Push(Fragile(8));  // would deadlock if the mutex were still held
    ASSERT_TRUE(q.TryPop(out));
    EXPECT_EQ(7, out.value);
    ASSERT_TRUE(q.TryPop(out));
    EXPECT_EQ(8, out.value);
}

// Producers outpace a small queue; every element arrives exactly once.
TEST(BlockingQueueTest, ManyProducersAndConsumersLoseNothing) {
    const int kProducers = 4;
    const int kPerProducer = 2000;
    BlockingQueue<std::pair<int, int>, 8> q;
    std::vector<std::vector<int> > received(kProducers);
    std::atomic<int> total(0);
    std::vector<std::thread> threads;
    std::mutex receivedMutex;
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([&] {
            std::pair<int, int> item;
            while (total.load() < kProducers * kPerProducer) {
                if (q.Pop(item, 10)) {
                    std::lock_guard<std::mutex> lock(receivedMutex);
                    received[item.first].push_back(item.second);
                    ++total;
                }
            }
        });
    }
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&q, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                q.Push(std::make_pair(p, i));
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int p = 0; p < kProducers; ++p) {
        ASSERT_EQ(static_cast<size_t>(kPerProducer), received[p].size());
        // Two consumers may record out of order; what counts is each element once.
        std::sort(received[p].begin(), received[p].end());
        for (int i = 0; i < kPerProducer; ++i) {
            ASSERT_EQ(i, received[p][i]);
        }
    }
    EXPECT_TRUE(q.Empty());
}
