#include "common/Sources/Timer/SysTemTimer.h"

#include "common/Sources/Utils/Exception.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<unsigned int> g_now(1000000);
unsigned int FakeNow() { return g_now.load(); }

unsigned int SelfId() { return static_cast<unsigned int>(pthread_self()); }

// A timer callback that counts its calls and may run an action inside them.
class Probe {
public:
    Probe()
        : functor(
              CBMemberTranslator1<void*, Probe, void (Probe::*)(void*)>(*this, &Probe::OnTimer)) {}
    void OnTimer(void* arg) {
        ++calls;
        lastArg = arg;
        if (action) {
            action();
        }
    }
    CBFunctor1<void*> functor;
    std::function<void()> action;
    std::atomic<int> calls{0};
    void* lastArg = nullptr;
};

// Every test drives a fake clock and leaves no table behind on this thread.
class SysTemTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000000;
        SysTemTimer::SetClockSource(&FakeNow);
        timer = SysTemTimer::GetInstance();
    }
    void TearDown() override {
        SysTemTimer::ResetInstance();
        SysTemTimer::SetClockSource(nullptr);
    }
    // Advances the clock by `seconds`, then runs one pass.
    void Pass(unsigned int seconds = 1) {
        g_now += seconds;
        timer->Process();
    }

    SysTemTimer* timer = nullptr;
};

}  // namespace

TEST_F(SysTemTimerTest, TableHoldsTwoHundredTimersAndReusesTheLowestFreeSlot) {
    Probe p;
    for (int i = 0; i < SysTemTimer::MaxTimer; ++i) {
        ASSERT_EQ(i, timer->StartTimer(-1, 10, &p.functor, nullptr));
    }
    EXPECT_EQ(-1, timer->StartTimer(-1, 10, &p.functor, nullptr));
    EXPECT_EQ(200, timer->Count());
    ASSERT_TRUE(timer->CancelTimer(57));
    ASSERT_TRUE(timer->CancelTimer(120));
    EXPECT_EQ(57, timer->StartTimer(-1, 10, &p.functor, nullptr));
    EXPECT_EQ(120, timer->StartTimer(-1, 10, &p.functor, nullptr));
    timer->CancelAllTimer();
    EXPECT_EQ(0, timer->Count());
    EXPECT_EQ(-1, timer->StartTimer(0, 1, nullptr, nullptr));
    EXPECT_EQ(0, timer->Count());
}

TEST_F(SysTemTimerTest, RepeatCountDecidesTheNumberOfFirings) {
    const struct {
        signed char repeat;
        int firings;  // over 10 passes of one period each
        bool stillInUse;
    } kCases[] = {
        {0, 1, false},    {1, 1, false},
        {3, 3, false},    {127, 10, true},
        {-1, 10, true},   {static_cast<signed char>(255), 10, true},  // a caller's 255 is -1
        {-128, 10, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("repeat " + std::to_string(c.repeat));
        Probe p;
        int arg = 0;
        const int id = timer->StartTimer(c.repeat, 1, &p.functor, &arg);
        ASSERT_EQ(0, id);
        for (int i = 0; i < 10; ++i) {
            Pass();
        }
        EXPECT_EQ(c.firings, p.calls.load());
        EXPECT_EQ(&arg, p.lastArg);
        EXPECT_EQ(c.stillInUse ? 1 : 0, timer->Count());
        timer->CancelAllTimer();
    }
}

TEST_F(SysTemTimerTest, TimerFiresWhenItsPeriodHasElapsedAndReArmsFromThere) {
    Probe p;
    timer->StartTimer(-1, 5, &p.functor, nullptr);
    Pass(4);
    EXPECT_EQ(0, p.calls.load());
    Pass(1);  // 5 s after the start
    EXPECT_EQ(1, p.calls.load());
    Pass(4);
    EXPECT_EQ(1, p.calls.load());
    Pass(1);
    EXPECT_EQ(2, p.calls.load());
    Pass(0);  // the same second again
    EXPECT_EQ(2, p.calls.load());

    Probe zero;
    timer->StartTimer(-1, 0, &zero.functor, nullptr);
    Pass(0);
    Pass(0);
    EXPECT_EQ(2, zero.calls.load());
}

TEST_F(SysTemTimerTest, ClockJumpsFireEachDueTimerOnce) {
    Probe p;
    timer->StartTimer(-1, 5, &p.functor, nullptr);
    Pass(500);  // many periods at once
    EXPECT_EQ(1, p.calls.load());
    Pass(4);
    EXPECT_EQ(1, p.calls.load());

    // Set back: now - start wraps to a huge value, so the timer is due and is
    // re-armed from the new time.
    g_now -= 3600;
    timer->Process();
    EXPECT_EQ(2, p.calls.load());
    Pass(4);
    EXPECT_EQ(2, p.calls.load());
    Pass(1);
    EXPECT_EQ(3, p.calls.load());
}

TEST_F(SysTemTimerTest, OneShotCancellingItselfIsFreedOnce) {
    Probe keep;
    timer->StartTimer(-1, 100, &keep.functor, nullptr);
    Probe p;
    const int id = timer->StartTimer(1, 1, &p.functor, nullptr);
    p.action = [this, id] { EXPECT_TRUE(timer->CancelTimer(id)); };
    EXPECT_EQ(2, timer->Count());
    Pass();
    Pass();
    EXPECT_EQ(1, p.calls.load());
    EXPECT_EQ(1, timer->Count());
    EXPECT_FALSE(timer->CancelTimer(id));
}

TEST_F(SysTemTimerTest, TimerStartedInItsOwnCancelledSlotSurvivesTheCall) {
    Probe successor;
    Probe p;
    const int id = timer->StartTimer(0, 1, &p.functor, nullptr);
    int newId = -2;
    p.action = [&] {
        timer->CancelTimer(id);
        newId = timer->StartTimer(0, 3, &successor.functor, nullptr);
    };
    Pass();
    ASSERT_EQ(id, newId);  // the same slot, a different timer
    EXPECT_EQ(1, timer->Count());
    Pass(3);
    EXPECT_EQ(1, successor.calls.load());
    EXPECT_EQ(0, timer->Count());
}

TEST_F(SysTemTimerTest, RestartFromInsideTheCallbackSetsNewCountAndPeriod) {
    Probe p;
    const int id = timer->StartTimer(-1, 1, &p.functor, nullptr);
    p.action = [&] {
        if (p.calls == 1) {
            EXPECT_TRUE(timer->RestartTimer(id, 2, 3));
        }
    };
    Pass();
    EXPECT_EQ(1, p.calls.load());
    Pass(2);
    EXPECT_EQ(1, p.calls.load());
    Pass(1);
    EXPECT_EQ(2, p.calls.load());
    Pass(3);
    EXPECT_EQ(3, p.calls.load());
    EXPECT_EQ(0, timer->Count());
    Pass(3);
    EXPECT_EQ(3, p.calls.load());
}

TEST_F(SysTemTimerTest, InvalidIdsAndFreeSlotsAreRefused) {
    Probe p;
    const int used = timer->StartTimer(-1, 1, &p.functor, nullptr);
    for (int id : {-1, 200, 1000, used + 1}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(timer->CancelTimer(id));
        EXPECT_FALSE(timer->RestartTimer(id, 1, 1));
        EXPECT_FALSE(timer->ChangeTimeout(id, 1));
        EXPECT_FALSE(timer->IsExpired(id));
    }
    EXPECT_EQ(1, timer->Count());
}

TEST_F(SysTemTimerTest, IsExpiredReArmsWithoutCalling) {
    Probe p;
    const int id = timer->StartTimer(-1, 2, &p.functor, nullptr);
    g_now += 1;
    EXPECT_FALSE(timer->IsExpired(id));
    g_now += 1;
    EXPECT_TRUE(timer->IsExpired(id));
    EXPECT_FALSE(timer->IsExpired(id));
    timer->Process();
    EXPECT_EQ(0, p.calls.load());
}

TEST_F(SysTemTimerTest, ChangeTimeoutCountsFromTheLastArmingRestartFromNow) {
    Probe changed;
    Probe restarted;
    const int a = timer->StartTimer(-1, 10, &changed.functor, nullptr);
    const int b = timer->StartTimer(-1, 10, &restarted.functor, nullptr);
    g_now += 6;
    EXPECT_TRUE(timer->ChangeTimeout(a, 5));
    EXPECT_TRUE(timer->RestartTimer(b, -1, 5));
    timer->Process();
    EXPECT_EQ(1, changed.calls.load());
    EXPECT_EQ(0, restarted.calls.load());
    Pass(5);
    EXPECT_EQ(2, changed.calls.load());
    EXPECT_EQ(1, restarted.calls.load());
}

TEST_F(SysTemTimerTest, ThrowingCallbackLeavesProcessAndFiresAgainLater) {
    Probe thrower;
    Probe later;
    thrower.action = [] { throw std::runtime_error("callback failed"); };
    timer->StartTimer(1, 1, &thrower.functor, nullptr);
    timer->StartTimer(1, 1, &later.functor, nullptr);
    g_now += 1;
    EXPECT_THROW(timer->Process(), std::runtime_error);
    EXPECT_EQ(0, later.calls.load());
    EXPECT_EQ(2, timer->Count());  // the one-shot stays in use with count 0

    thrower.action = nullptr;
    Pass();
    EXPECT_EQ(2, thrower.calls.load());
    EXPECT_EQ(1, later.calls.load());
    EXPECT_EQ(0, timer->Count());
}

// A cancel from another thread that lands while an earlier slot's callback
// runs holds for the rest of that same pass: the cancelled timer never fires.
TEST_F(SysTemTimerTest, TimerCancelledFromAnotherThreadDuringAPassDoesNotFireInIt) {
    Probe running;
    Probe cancelled;
    std::atomic<bool> inCallback(false);
    std::atomic<bool> cancelDone(false);
    running.action = [&] {
        inCallback = true;
        EXPECT_TRUE(testsupport::WaitFor([&] { return cancelDone.load(); }));
    };
    ASSERT_EQ(0, timer->StartTimer(-1, 0, &running.functor, nullptr));
    ASSERT_EQ(1, timer->StartTimer(-1, 0, &cancelled.functor, nullptr));

    const unsigned int owner = SelfId();
    std::atomic<bool> cancelResult(false);
    std::thread other([&] {
        if (testsupport::WaitFor([&] { return inCallback.load(); })) {
            cancelResult = SysTemTimer::GetInstance(owner)->CancelTimer(1);
        }
        cancelDone = true;
    });
    Pass();
    other.join();

    EXPECT_TRUE(cancelResult.load());
    EXPECT_EQ(1, running.calls.load());
    EXPECT_EQ(0, cancelled.calls.load());
    EXPECT_EQ(1, timer->Count());
}

TEST(SysTemTimerRegistryTest, ForeignThreadCannotProcessAndGetsNoTable) {
    testsupport::LogCapture log;
    SysTemTimer* mine = SysTemTimer::GetInstance();
    Probe p;
    mine->StartTimer(-1, 0, &p.functor, nullptr);

    unsigned int foreignId = 0;
    std::string thrown;
    std::thread foreign([&] {
        foreignId = SelfId();
        mine->Process();
        try {
            SysTemTimer::GetInstance(foreignId);
        } catch (const std::exception& e) {
            thrown = e.what();
        }
    });
    foreign.join();

    EXPECT_EQ(0, p.calls.load());
    EXPECT_EQ(1, log.Count("using <<RTimer>> error"));
    EXPECT_EQ(1, log.Count("[EROR]"));
    const std::string prefix = "[exception] thread[" + std::to_string(static_cast<int>(foreignId)) +
                               "] don't have system timer thread [";
    EXPECT_EQ(0u, thrown.rfind(prefix, 0)) << thrown;
    EXPECT_NE(std::string::npos, thrown.find("] at [SysTemTimer.cpp] line ["));
    EXPECT_EQ(mine, SysTemTimer::GetInstance(SelfId()));
    SysTemTimer::ResetInstance();
}

TEST(SysTemTimerRegistryTest, OneTablePerThreadUntilReset) {
    testsupport::LogCapture log;
    SysTemTimer* first = SysTemTimer::GetInstance();
    EXPECT_EQ(first, SysTemTimer::GetInstance());
    const std::string created = "object [00000] with param [" +
                                std::to_string(1000 + first->Index()).substr(1) + ":" +
                                std::to_string(SelfId()) + "] created";
    EXPECT_EQ(1, log.Count(created)) << log.Text();

    const int live = SysTemTimer::NumberOfTimer();
    SysTemTimer::ResetInstance();
    EXPECT_EQ(live - 1, SysTemTimer::NumberOfTimer());
    EXPECT_EQ(1, log.Count("object [00000] deleted"));
    EXPECT_THROW(SysTemTimer::GetInstance(SelfId()), libX::utils::Exception);
    SysTemTimer::ResetInstance();  // nothing left: does nothing

    SysTemTimer* second = SysTemTimer::GetInstance();
    EXPECT_EQ(second, SysTemTimer::GetInstance(SelfId()));
    EXPECT_EQ(2, log.Count("] created"));
    SysTemTimer::ResetInstance();
}

TEST(SysTemTimerRegistryTest, InstanceNumbersFollowTheLiveCount) {
    const int base = SysTemTimer::NumberOfTimer();
    std::unique_ptr<SysTemTimer> one(new SysTemTimer());
    std::unique_ptr<SysTemTimer> two(new SysTemTimer());
    EXPECT_EQ(static_cast<unsigned int>(base + 1), one->Index());
    EXPECT_EQ(static_cast<unsigned int>(base + 2), two->Index());
    one.reset();
    std::unique_ptr<SysTemTimer> three(new SysTemTimer());
    EXPECT_EQ(static_cast<unsigned int>(base + 2), three->Index());
    EXPECT_EQ(base + 2, SysTemTimer::NumberOfTimer());
}

// The owner fires its timers while another thread cancels and restarts them
// through the registry, as the LED driver does.
TEST(SysTemTimerRegistryTest, OtherThreadsMayChangeATableWhileItsOwnerProcesses) {
    std::atomic<unsigned int> ownerId(0);
    std::atomic<bool> stop(false);
    Probe probes[4];
    std::thread owner([&] {
        SysTemTimer* table = SysTemTimer::GetInstance();
        for (Probe& p : probes) {
            table->StartTimer(-1, 0, &p.functor, nullptr);
        }
        ownerId = SelfId();
        while (!stop) {
            table->Process();
        }
        SysTemTimer::ResetInstance();
    });
    ASSERT_TRUE(testsupport::WaitFor([&] { return ownerId.load() != 0; }));
    SysTemTimer* table = SysTemTimer::GetInstance(ownerId);
    for (int round = 0; round < 500; ++round) {
        const int id = round % 4;
        table->CancelTimer(id);
        EXPECT_EQ(id, table->StartTimer(-1, 0, &probes[id].functor, nullptr));
        table->ChangeTimeout(id, 0);
        (void)table->Count();
    }
    ASSERT_TRUE(testsupport::WaitFor([&] { return probes[3].calls.load() > 0; }));
    stop = true;
    owner.join();
}
