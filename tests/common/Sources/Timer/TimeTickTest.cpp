#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/Libraries/Utils/Slot.h"
#include "common/Sources/Timer/TimeTick.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"
#include "tests/support/TickFiring.h"

using libX::utils::Slot;
using libX::utils::TimeTick;
using testsupport::FakeClock;

namespace {

typedef std::vector<std::string> Calls;

// A small state machine: each state records its name and then runs the hook
// the test gave it (to switch states, throw, ...).
class Machine {
public:
    void A(void*) { Run("A", onA); }
    void B(void*) { Run("B", onB); }
    void C(void*) { Run("C", onC); }

    std::function<void()> onA, onB, onC;
    Calls calls;

private:
    void Run(const char* name, const std::function<void()>& hook) {
        calls.push_back(name);
        if (hook) {
            hook();
        }
    }
};

std::atomic<int> g_plainCalls{0};
void Plain(void* data) {
    ++g_plainCalls;
    if (data != nullptr) {
        ++*static_cast<int*>(data);
    }
}

class TimeTickTest : public ::testing::Test {
protected:
    void SetUp() override { g_plainCalls = 0; }

    // One Process pass; the states that fired in it.
    Calls Pass() {
        machine.calls.clear();
        tick.Process();
        return machine.calls;
    }
    // Moves the clock, then one pass.
    Calls PassAfter(long long millis) {
        clock.AdvanceMillis(millis);
        return Pass();
    }

    FakeClock clock;
    TimeTick tick;
    Machine machine;
};

TEST_F(TimeTickTest, IdsCountFromZeroAcrossAllForms) {
    EXPECT_EQ(tick.Attach(&machine, &Machine::A, 10, -1, nullptr), 0);
    EXPECT_EQ(tick.Attach(&Plain, 10, -1, nullptr), 1);
    EXPECT_EQ(tick.Attach(Slot(&machine, &Machine::B, -1, -1), 10, -1, nullptr), 2);
    // Replacing a timer still takes a new id.
    EXPECT_EQ(tick.Attach(&machine, &Machine::A, 10, -1, nullptr), 3);
    tick.Process();
    EXPECT_EQ(tick.Attach(&machine, &Machine::C, 10, -1, nullptr), 4);

    TimeTick other;
    EXPECT_EQ(other.Attach(&Plain, 10, -1, nullptr), 0);
}

TEST_F(TimeTickTest, FirstFiringOnePeriodAfterAttachNeverInTheActivatingPass) {
    tick.Attach(&machine, &Machine::A, 100, -1, nullptr);
    // Already overdue when activated, yet the activating pass does not fire it.
    EXPECT_EQ(PassAfter(150), Calls{});
    EXPECT_EQ(Pass(), Calls{"A"});

    // Period counted from Attach, not from activation.
    tick.Attach(&machine, &Machine::B, 100, -1, nullptr);
    EXPECT_EQ(PassAfter(40), Calls{});           // activates B, 40 ms after its Attach
    EXPECT_EQ(PassAfter(59), Calls{});           // 99 ms
    EXPECT_EQ(PassAfter(1), (Calls{"A", "B"}));  // exactly 100 ms; A is due again too
}

TEST_F(TimeTickTest, NextPeriodCountsFromTheEndOfTheFiring) {
    // A callback that takes 30 ms.
    machine.onA = [this] { clock.AdvanceMillis(30); };
    tick.Attach(&machine, &Machine::A, 100, -1, nullptr);
    tick.Process();
    EXPECT_EQ(PassAfter(100), Calls{"A"});  // returned at 130 ms
    EXPECT_EQ(PassAfter(99), Calls{});      // 229 ms
    EXPECT_EQ(PassAfter(1), Calls{"A"});    // 230 ms
}

TEST_F(TimeTickTest, CountsAreSignedBytes) {
    const struct {
        signed char count;
        int firings;
    } kCases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {127, 127}, {-1, 400}, {-128, 400}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.count));
        TimeTick service;
        int fired = 0;
        service.Attach(&Plain, 0, c.count, &fired);
        service.Process();  // activates
        for (int pass = 0; pass < 400; ++pass) {
            service.Process();
        }
        EXPECT_EQ(fired, c.firings);
    }
}

TEST_F(TimeTickTest, FiresInAttachmentOrder) {
    tick.Attach(&machine, &Machine::C, 10, -1, nullptr);
    tick.Attach(&machine, &Machine::A, 30, -1, nullptr);
    tick.Attach(&machine, &Machine::B, 20, -1, nullptr);
    tick.Process();
    EXPECT_EQ(PassAfter(30), (Calls{"C", "A", "B"}));
}

TEST_F(TimeTickTest, StateSwitchesItselfToTheNextState) {
    // The update manager's transition: detach the current state, Attach<T> the next.
    machine.onA = [this] {
        tick.Detach(Slot(&machine, &Machine::A, -1, -1));
        tick.Attach(&machine, &Machine::B, 50, -1, nullptr);
    };
    tick.Attach(&machine, &Machine::A, 100, -1, nullptr);
    tick.Attach(&machine, &Machine::C, 100, -1, nullptr);
    tick.Process();

    // A fires once, its switch is applied at the end of the pass; C still fires after it.
    EXPECT_EQ(PassAfter(100), (Calls{"A", "C"}));
    EXPECT_EQ(PassAfter(49), Calls{});
    EXPECT_EQ(PassAfter(1), Calls{"B"});          // 50 ms after A attached it
    EXPECT_EQ(PassAfter(50), (Calls{"C", "B"}));  // B now listed after C
    EXPECT_EQ(PassAfter(1000), (Calls{"C", "B"}));
}

TEST_F(TimeTickTest, ChainOfStatesEachRunningOnce) {
    // A -> B -> C, each state leaving on its first run, as the manager's
    // start-up states do; every state first runs one period after its attach.
    machine.onA = [this] {
        tick.Detach(Slot(&machine, &Machine::A, -1, -1));
        tick.Attach(&machine, &Machine::B, 5000, -1, nullptr);
    };
    machine.onB = [this] {
        tick.Detach(Slot(&machine, &Machine::B, -1, -1));
        tick.Attach(&machine, &Machine::C, 60000, -1, nullptr);
    };
    tick.Attach(&machine, &Machine::A, 10000, -1, nullptr);

    Calls timeline;
    for (int ms = 0; ms <= 80000; ms += 100) {
        for (const std::string& call : Pass()) {
            timeline.push_back(call + "@" + std::to_string(ms));
        }
        clock.AdvanceMillis(100);
    }
    EXPECT_EQ(timeline, (Calls{"A@10000", "B@15000", "C@75000"}));
}

TEST_F(TimeTickTest, AttachOfAnAttachedMethodReplacesItsTimer) {
    tick.Attach(&machine, &Machine::A, 100, -1, nullptr);
    tick.Process();
    EXPECT_EQ(PassAfter(100), Calls{"A"});

    tick.Attach(&machine, &Machine::A, 30, 2, nullptr);
    EXPECT_EQ(PassAfter(100), Calls{"A"});  // the old timer still fires in this pass
    // Exactly one timer with the new period and count.
    EXPECT_EQ(PassAfter(30), Calls{"A"});
    EXPECT_EQ(PassAfter(30), Calls{"A"});
    EXPECT_EQ(PassAfter(30), Calls{});
    EXPECT_EQ(PassAfter(1000), Calls{});
}

TEST_F(TimeTickTest, DetachMatchesObjectAndMethod) {
    Machine other;
    tick.Attach(&machine, &Machine::A, 10, -1, nullptr);
    tick.Attach(&other, &Machine::A, 10, -1, nullptr);
    tick.Process();
    tick.Detach(Slot(&other, &Machine::A, -1, -1));    // another object
    tick.Detach(Slot(&machine, &Machine::B, -1, -1));  // another method, not attached
    clock.AdvanceMillis(10);
    tick.Process();
    EXPECT_EQ(other.calls, Calls{"A"});
    other.calls.clear();
    EXPECT_EQ(PassAfter(10), Calls{"A"});
    EXPECT_TRUE(other.calls.empty());
}

TEST_F(TimeTickTest, EachDetachRemovesOneTimer) {
    // The slot form of Attach does not replace: two timers for one method.
    tick.Attach(Slot(&machine, &Machine::A, -1, -1), 10, -1, nullptr);
    tick.Attach(Slot(&machine, &Machine::A, -1, -1), 10, -1, nullptr);
    tick.Process();
    EXPECT_EQ(PassAfter(10), (Calls{"A", "A"}));
    tick.Detach(Slot(&machine, &Machine::A, -1, -1));
    EXPECT_EQ(PassAfter(10), (Calls{"A", "A"}));
    EXPECT_EQ(PassAfter(10), Calls{"A"});
    tick.Detach(Slot(&machine, &Machine::A, -1, -1));
    tick.Detach(Slot(&machine, &Machine::A, -1, -1));  // matches nothing, dropped
    tick.Process();
    EXPECT_EQ(PassAfter(10), Calls{});
}

TEST_F(TimeTickTest, DetachInTheSamePassAsAttachKeepsTheNewTimer) {
    tick.Attach(Slot(&machine, &Machine::A, -1, -1), 10, -1, nullptr);
    tick.Detach(Slot(&machine, &Machine::A, -1, -1));
    tick.Process();
    EXPECT_EQ(PassAfter(10), Calls{"A"});
}

TEST_F(TimeTickTest, PlainFunctionsNeverMatch) {
    int fired = 0;
    tick.Attach(&Plain, 10, -1, &fired);
    tick.Attach(&Plain, 10, -1, &fired);
    tick.Process();
    tick.Detach(&Plain);
    EXPECT_FALSE(tick.Kill(&Plain));
    clock.AdvanceMillis(10);
    tick.Process();
    EXPECT_EQ(fired, 2);
    clock.AdvanceMillis(10);
    tick.Process();
    EXPECT_EQ(fired, 4);  // both timers are still there
}

TEST_F(TimeTickTest, KillSilencesUntilAReplacingAttach) {
    tick.Attach(&machine, &Machine::A, 10, -1, nullptr);
    tick.Attach(&machine, &Machine::B, 10, -1, nullptr);
    EXPECT_FALSE(tick.Kill(Slot(&machine, &Machine::A, -1, -1)));  // not listed yet
    tick.Process();

    EXPECT_TRUE(tick.Kill(Slot(&machine, &Machine::A, -1, -1)));
    EXPECT_FALSE(tick.Kill(Slot(&machine, &Machine::C, -1, -1)));
    EXPECT_EQ(PassAfter(10), Calls{"B"});
    EXPECT_EQ(PassAfter(10), Calls{"B"});

    // Attach<T> removes the killed timer and activates the new one.
    tick.Attach(&machine, &Machine::A, 20, 1, nullptr);
    EXPECT_EQ(PassAfter(10), Calls{"B"});
    EXPECT_EQ(PassAfter(10), (Calls{"B", "A"}));
    EXPECT_EQ(PassAfter(10), Calls{"B"});  // count 1: gone
}

TEST_F(TimeTickTest, CallbackMayKillItself) {
    machine.onA = [this] { tick.Kill(Slot(&machine, &Machine::A, -1, -1)); };
    tick.Attach(&machine, &Machine::A, 10, -1, nullptr);
    tick.Process();
    EXPECT_EQ(PassAfter(10), Calls{"A"});
    EXPECT_EQ(PassAfter(10), Calls{});
}

TEST_F(TimeTickTest, ThrowingCallbackLeavesProcessAndQueuedChangesWait) {
    bool fail = true;
    machine.onA = [&] {
        if (fail) {
            // The switch is queued before the throw; B would be due at once.
            tick.Detach(Slot(&machine, &Machine::A, -1, -1));
            tick.Attach(&machine, &Machine::B, 0, -1, nullptr);
            fail = false;
            throw std::runtime_error("state failed");
        }
    };
    tick.Attach(&machine, &Machine::A, 100, -1, nullptr);
    tick.Attach(&machine, &Machine::C, 100, -1, nullptr);
    tick.Process();

    clock.AdvanceMillis(100);
    machine.calls.clear();
    EXPECT_THROW(tick.Process(), std::runtime_error);
    EXPECT_EQ(machine.calls, Calls{"A"});  // C was not reached

    // No time passes: A was not re-armed, so it fires again at once; B is
    // still queued. This pass completes and applies the switch.
    EXPECT_EQ(Pass(), (Calls{"A", "C"}));
    EXPECT_EQ(Pass(), Calls{"B"});
    EXPECT_EQ(PassAfter(100), (Calls{"C", "B"}));
}

TEST_F(TimeTickTest, LongPeriodsUseSixtyFourBitMicroseconds) {
    // 5,000,000 ms is 5e9 us, beyond 32 bits.
    tick.Attach(&machine, &Machine::A, 5000000, -1, nullptr);
    tick.Process();
    clock.AdvanceMicros(5000000LL * 1000 - 1);
    EXPECT_EQ(Pass(), Calls{});
    clock.AdvanceMicros(1);
    EXPECT_EQ(Pass(), Calls{"A"});
}

TEST_F(TimeTickTest, DestroyingTheServiceCallsNothing) {
    {
        TimeTick service;
        service.Attach(&machine, &Machine::A, 0, -1, nullptr);
        service.Process();
        service.Attach(&machine, &Machine::B, 0, -1, nullptr);
        service.Detach(Slot(&machine, &Machine::A, -1, -1));
        service.Kill(Slot(&machine, &Machine::A, -1, -1));
    }
    EXPECT_TRUE(machine.calls.empty());
}

TEST_F(TimeTickTest, NullSlotRaisesNullPtrWhenDue) {
    tick.Attach(TimeTick::SlotPtr(), 10, 1, nullptr);
    tick.Process();
    clock.AdvanceMillis(10);
    EXPECT_THROW(tick.Process(), libX::utils::ExceptionNullPtr);
}

TEST_F(TimeTickTest, EmptyFunctionRaisesBadFunctionCall) {
    void (*none)(void*) = nullptr;
    tick.Attach(none, 10, 1, nullptr);
    tick.Process();
    clock.AdvanceMillis(10);
    EXPECT_THROW(tick.Process(), std::bad_function_call);
}

TEST(TimeTickDefaultTest, OneInstanceForAllThreads) {
    std::atomic<TimeTick*> seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen) {
        threads.emplace_back([&slot] { slot = TimeTick::Default(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_NE(seen[0].load(), nullptr);
    for (const auto& slot : seen) {
        EXPECT_EQ(slot.load(), TimeTick::Default());
    }
}

TEST(TimeTickThreadTest, AttachFromOtherThreadsWhileProcessing) {
    TimeTick tick;
    const int kThreads = 3;
    const int kTimers = 200;
    std::vector<int> fired(kThreads * kTimers, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&tick, &fired, t] {
            for (int i = 0; i < kTimers; ++i) {
                tick.Attach(&Plain, 0, 1, &fired[static_cast<size_t>(t * kTimers + i)]);
                tick.Detach(&Plain);
            }
        });
    }
    // Every timer fires exactly once on this thread, however the attaches interleave.
    const bool done = testsupport::WaitFor([&] {
        tick.Process();
        for (int count : fired) {
            if (count != 1) {
                return false;
            }
        }
        return true;
    });
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(done);
    for (int i = 0; i < 5; ++i) {
        tick.Process();
    }
    for (int count : fired) {
        EXPECT_EQ(count, 1);
    }
}

// One check on the real (monotonic) clock: a timer never fires before its period.
TEST(TimeTickRealClockTest, FiresNoEarlierThanThePeriod) {
    TimeTick tick;
    const auto firedAfter = testsupport::TimeFirstFiring(tick, 20, [] {});
    ASSERT_TRUE(firedAfter);
    EXPECT_GE(firedAfter->count(), 20);
}

}  // namespace
