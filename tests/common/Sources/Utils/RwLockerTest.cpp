#include "common/Sources/Utils/RwLocker.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using libX::utils::RwLocker;
using testsupport::WaitFor;

TEST(RwLockerTest, ReadersShareAndKeepAWriterOut) {
    RwLocker lock;
    std::atomic<int> holding(0);
    std::atomic<bool> release(false);
    std::atomic<bool> got[2] = {{false}, {false}};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&, i] {
            if (!lock.TryReadLock()) {
                return;
            }
            got[i] = true;
            ++holding;
            WaitFor([&] { return release.load(); });
            lock.UnLock();
        });
    }

    const bool bothHold = WaitFor([&] { return holding.load() == 2; });
    // The test thread is the third party here.
    const bool writerWhileRead = bothHold && lock.TryWriteLock();
    release = true;
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_TRUE(got[0]);
    EXPECT_TRUE(got[1]);
    EXPECT_TRUE(bothHold);
    EXPECT_FALSE(writerWhileRead);

    EXPECT_TRUE(lock.TryWriteLock());
    EXPECT_TRUE(lock.UnLock());
}

TEST(RwLockerTest, AWriterKeepsEveryoneElseOut) {
    RwLocker lock;
    ASSERT_TRUE(lock.WriteLock());
    bool readWhileWritten = true;
    bool writeWhileWritten = true;
    std::thread other([&] {
        readWhileWritten = lock.TryReadLock();
        writeWhileWritten = lock.TryWriteLock();
    });
    other.join();
    EXPECT_FALSE(readWhileWritten);
    EXPECT_FALSE(writeWhileWritten);
    EXPECT_TRUE(lock.UnLock());

    bool readAfter = false;
    std::thread later([&] {
        readAfter = lock.TryReadLock();
        if (readAfter) {
            lock.UnLock();
        }
    });
    later.join();
    EXPECT_TRUE(readAfter);
}

TEST(RwLockerTest, ABlockedReaderGetsInOnlyAfterTheWriterLeaves) {
    RwLocker lock;
    ASSERT_TRUE(lock.WriteLock());
    std::atomic<bool> started(false);
    std::atomic<bool> writerDone(false);
    bool sawWriterDone = false;
    std::thread reader([&] {
        started = true;
        if (lock.ReadLock()) {
            sawWriterDone = writerDone.load();
            lock.UnLock();
        }
    });
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    writerDone = true;
    lock.UnLock();
    reader.join();
    EXPECT_TRUE(sawWriterDone);
}

// Writers keep two plain integers equal and count their rounds; readers check
// the pair. Under ThreadSanitizer any lapse of exclusion is a reported race.
TEST(RwLockerTest, WritersAreExclusiveAgainstReadersAndEachOther) {
    RwLocker lock;
    int first = 0;
    int second = 0;
    std::atomic<int> torn(0);
    constexpr int kRounds = 2000;
    constexpr int kWriters = 2;
    constexpr int kReaders = 2;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock.WriteLock();
                first = first + 1;
                second = first;
                lock.UnLock();
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock.ReadLock();
                if (first != second) {
                    ++torn;
                }
                lock.UnLock();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(0, torn.load());
    EXPECT_EQ(kWriters * kRounds, first);
    EXPECT_EQ(first, second);
}

}  // namespace
