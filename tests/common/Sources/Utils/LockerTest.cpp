#include "common/Sources/Utils/Locker.h"

#include "common/Sources/Utils/LockerImpl_POSIX.h"
#include "common/Sources/Utils/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using libX::utils::LockGuard;
using libX::utils::Locker;

// Holds a Locker on another thread until told to let go.
class OtherHolder {
public:
    explicit OtherHolder(Locker& locker) : m_locker(locker) {
        m_thread = std::thread([this] {
            m_locker.Lock();
            m_held.set_value();
            m_release.get_future().wait();
            m_locker.UnLock();
        });
        m_held.get_future().wait();
    }
    ~OtherHolder() { Release(); }
    void Release() {
        if (m_thread.joinable()) {
            m_release.set_value();
            m_thread.join();
        }
    }

private:
    Locker& m_locker;
    std::promise<void> m_held;
    std::promise<void> m_release;
    std::thread m_thread;
};

TEST(LockerTest, FreeLockerIsTakenAndReported) {
    Locker locker;
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_FALSE(locker.IsLocked());  // the probe leaves it free
    EXPECT_TRUE(locker.TryLock());
    EXPECT_TRUE(locker.IsLocked());  // held by the caller
    EXPECT_TRUE(locker.UnLock());
    EXPECT_TRUE(locker.TryLock(0));
    EXPECT_TRUE(locker.UnLock());
    EXPECT_TRUE(locker.Lock());
    EXPECT_TRUE(locker.UnLock());
}

TEST(LockerTest, LockerHeldElsewhereIsNotTaken) {
    Locker locker;
    OtherHolder holder(locker);
    EXPECT_TRUE(locker.IsLocked());
    EXPECT_FALSE(locker.TryLock());
    EXPECT_FALSE(locker.TryLock(0));
    EXPECT_FALSE(locker.TryLock(20));
    holder.Release();
    EXPECT_FALSE(locker.IsLocked());
}

TEST(LockerTest, TimedTryLockTakesALockerReleasedWhileWaiting) {
    Locker locker;
    OtherHolder holder(locker);
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        taken = locker.TryLock(60000);
        if (taken) {
            locker.UnLock();
        }
    });
    holder.Release();
    waiter.join();
    EXPECT_TRUE(taken);
}

TEST(LockerTest, LockGuardReleasesOnEveryWayOut) {
    Locker locker;
    try {
        LockGuard guard(locker);
        EXPECT_TRUE(locker.IsLocked());
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(locker.IsLocked());
}

TEST(LockerTest, DeadlineCarriesMicrosecondsIntoSeconds) {
    const struct {
        long startMicros;
        unsigned int ms;
        long seconds;
        long nanos;
    } kCases[] = {
        {0, 0, 0, 0},
        {999900, 1500, 2, 499900000},
        {500000, 500, 1, 0},
        {999999, 999, 1, 998999000},
        {123, 60000, 60, 123000},
        {0, 4294967295u, 4294967, 295000000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.startMicros << "us + " << c.ms << "ms");
        struct timeval now;
        now.tv_sec = 1000;
        now.tv_usec = c.startMicros;
        const struct timespec deadline = libX::utils::Deadline(now, c.ms);
        EXPECT_EQ(deadline.tv_sec, 1000 + c.seconds);
        EXPECT_EQ(deadline.tv_nsec, c.nanos);
    }
}

TEST(LockerTest, NativeMutexIsTheLockersOwn) {
    Locker locker;
    ASSERT_EQ(pthread_mutex_trylock(locker.GetPtr()->Native()), 0);
    EXPECT_TRUE(locker.IsLocked());
    pthread_mutex_unlock(locker.PtrImpl()->Native());
    EXPECT_FALSE(locker.IsLocked());
}

}  // namespace
