// The runtime's waits and timers across a step of the realtime clock, as this
// process sees it: ctest preloads the clock-shift library, and each test
// moves the process's realtime clock away from the kernel's. The kernel
// measures a wait against its own clock, so a wait whose deadline is read
// while the process's clock stands 600 s ahead is a wait begun just before a
// 600 s step back, and one read 600 s behind is one begun before a step ahead.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "common/Libraries/Utils/BlockingQueue.h"
#include "common/Sources/Thread/Thread2.h"
#include "common/Sources/Timer/TimeTick.h"
#include "common/Sources/Utils/Waiter.h"
#include "tests/support/InterruptSignal.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadState.h"
#include "tests/support/TickFiring.h"
#include "tests/support/clockshift/ClockShift.h"

using libX::utils::BlockingQueue;
using libX::utils::TimeTick;
using libX::utils::Waiter;
using testsupport::ClockShift;
using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

const unsigned int kTimeoutMs = 300;
// Far below the 600 s a wall-clock wait would last, far above a loaded run.
const auto kLimit = 30s;

long long Millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

long long RealtimeSeconds() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

class ClockStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read by the library on every clock read; no thread runs yet.
        setenv("CLOCKSHIFT_FILE", m_shift.File().c_str(), 1);
        // Without the library every case would pass on any clock.
        const long long before = RealtimeSeconds();
        m_shift.Set(600);
        const long long shifted = RealtimeSeconds() - before;
        m_shift.Set(0);
        ASSERT_TRUE(shifted >= 599 && shifted <= 660)
            << "the clock-shift library is not preloaded (ctest preloads it): " << shifted;
    }
    void TearDown() override { unsetenv("CLOCKSHIFT_FILE"); }

    testsupport::TempDir m_dir;
    ClockShift m_shift{m_dir.File("offset")};
};

struct TimedWait {
    bool ended = false;  // false: still waiting at the limit, so released
    bool result = false;
    std::chrono::steady_clock::duration took{};
};

// Runs `wait` on a thread for at most kLimit; if it still waits then,
// `release` ends it so the test can go on.
TimedWait RunWait(const std::function<bool()>& wait, const std::function<void()>& release) {
    TimedWait outcome;
    std::atomic<bool> done(false);
    std::thread waiter([&] {
        const auto start = std::chrono::steady_clock::now();
        outcome.result = wait();
        outcome.took = std::chrono::steady_clock::now() - start;
        done = true;
    });
    outcome.ended = WaitFor([&] { return done.load(); }, kLimit);
    if (!outcome.ended) {
        release();
    }
    waiter.join();
    return outcome;
}

TEST_F(ClockStepTest, QueuePopAndEventWaitLastTheirTimeOutWhereverTheRealtimeClockStands) {
    BlockingQueue<int, 4> queue;
    Waiter event(true);
    const struct {
        const char* name;
        std::function<bool()> wait;
        std::function<void()> release;
    } kWaits[] = {
        {"queue Pop",
         [&] {
             int out = 0;
             return queue.Pop(out, kTimeoutMs);
         },
         [&] { queue.Push(1); }},
        {"event Wait", [&] { return event.Wait(kTimeoutMs); }, [&] { event.Set(); }},
    };
    for (const long long offset : {600LL, -600LL}) {
        for (const auto& w : kWaits) {
            SCOPED_TRACE(std::string(w.name) + ", realtime clock " + std::to_string(offset) +
                         " s from the kernel's");
            m_shift.Set(offset);
            const TimedWait outcome = RunWait(w.wait, w.release);
            m_shift.Set(0);
            EXPECT_TRUE(outcome.ended) << "still waiting after " << kLimit.count() << " s";
            EXPECT_FALSE(outcome.result);
            EXPECT_GE(Millis(outcome.took), kTimeoutMs);
        }
    }
}

TEST_F(ClockStepTest, ATickTimerArmedBeforeAStepBackFiresAfterItsPeriod) {
    TimeTick tick;
    const auto firedAfter = testsupport::TimeFirstFiring(
        tick, kTimeoutMs, [&] { m_shift.Set(-600); }, kLimit);
    ASSERT_TRUE(firedAfter) << "not fired " << kLimit.count() << " s after the step";
    EXPECT_GE(firedAfter->count(), kTimeoutMs);
}

TEST_F(ClockStepTest, ASleepInterruptedAfterAStepBackSleepsOnlyWhatIsLeft) {
    testsupport::InterruptSignal interrupt;
    ASSERT_TRUE(interrupt.Installed());

    // Shared with the sleeper, which is left behind if it oversleeps.
    struct Sleeper {
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
        std::chrono::steady_clock::duration took{};
    };
    auto sleeper = std::make_shared<Sleeper>();
    std::thread thread([sleeper] {
        sleeper->tid = testsupport::CurrentTid();
        const auto start = std::chrono::steady_clock::now();
        libX::thread::Thread2::Sleep(kTimeoutMs);
        sleeper->took = std::chrono::steady_clock::now() - start;
        sleeper->done = true;
    });
    // Asleep, so the step comes after the sleep began; the thread is joined
    // or left behind below whatever happens.
    EXPECT_TRUE(WaitFor([&] { return sleeper->tid.load() != 0; }) &&
                testsupport::WaitUntilBlocked(sleeper->tid.load()));
    m_shift.Set(-600);
    testsupport::InterruptSignal::Send(thread.native_handle());

    const bool woke = WaitFor([&] { return sleeper->done.load(); }, kLimit);
    if (woke) {
        thread.join();
    } else {
        thread.detach();
    }
    ASSERT_TRUE(woke) << "still asleep " << kLimit.count() << " s after the step";
    EXPECT_GE(Millis(sleeper->took), kTimeoutMs);
}

}  // namespace
