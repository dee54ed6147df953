#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/Sources/Thread/Thread2.h"
#include "common/Sources/Thread/ThreadImpl_POSIX.h"
#include "common/Sources/Utils/Exception.h"
#include "tests/support/InterruptSignal.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadState.h"

using libX::thread::Thread2;
using libX::thread::ThreadImpl;
using testsupport::Gate;
using testsupport::WaitFor;

namespace {

const std::chrono::milliseconds kStillBlocked(100);

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// What a work started by function sees and does.
struct Context {
    std::atomic<int> calls{0};
    std::atomic<void*> argument{nullptr};
    std::atomic<ThreadImpl*> current{nullptr};
    Gate gate;
    bool throwIt = false;
};

void* GatedWork(void* argument) {
    Context* context = static_cast<Context*>(argument);
    ++context->calls;
    context->argument = argument;
    context->current = ThreadImpl::Current();
    context->gate.Wait();
    if (context->throwIt) {
        throw std::runtime_error("work failed");
    }
    return nullptr;
}

void* CountingWork(void* argument) {
    ++static_cast<Context*>(argument)->calls;
    return nullptr;
}

// Runs thread.Wait(0xFFFFFFFF) on a thread of its own and returns once that
// thread is blocked in the wait.
class BlockedWaiter {
public:
    explicit BlockedWaiter(Thread2& thread)
        : m_thread([this, &thread] {
              m_tid = testsupport::CurrentTid();
              m_result = thread.Wait(0xFFFFFFFFu);
              m_returned = true;
          }) {
        WaitFor([this] { return m_tid.load() != 0; });
        testsupport::WaitUntilBlocked(m_tid.load());
    }
    ~BlockedWaiter() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool Returned() const { return m_returned.load(); }
    // Joins the waiting thread and gives Wait's answer.
    bool Result() {
        m_thread.join();
        return m_result.load();
    }

private:
    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_result{false};
    std::atomic<bool> m_returned{false};
    std::thread m_thread;
};

bool AllBitsSet(pthread_t handle) {
    pthread_t all;
    std::memset(&all, 0xFF, sizeof(all));
    return std::memcmp(&handle, &all, sizeof(all)) == 0;
}

TEST(Thread2Test, IdsCountUpAndTheDefaultNameCarriesTheId) {
    Thread2 first;
    Thread2 named("pump");
    Thread2 third;
    EXPECT_GE(first.Id(), 1);
    EXPECT_EQ(first.Id() + 1, named.Id());
    EXPECT_EQ(first.Id() + 2, third.Id());
    EXPECT_EQ("Thread#" + std::to_string(first.Id()), first.GetName());
    EXPECT_EQ("pump", named.GetName());
    named.SetName("valve");
    EXPECT_EQ("valve", named.GetName());
}

TEST(Thread2Test, BeforeTheFirstStartNothingWaits) {
    Thread2 thread;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_FALSE(thread.Join());
    EXPECT_TRUE(thread.Join(5000));
    EXPECT_FALSE(thread.Wait(5000));
    EXPECT_FALSE(thread.Terminate());
    EXPECT_FALSE(thread.Detach());
    EXPECT_TRUE(AllBitsSet(thread.TId()));
    EXPECT_LT(MillisSince(start), 5000);
}

TEST(Thread2Test, FunctionRunsOnceWithItsArgumentAndTheObjectCanStartAgain) {
    Context context;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&GatedWork, &context));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start(&GatedWork, &context));
    BlockedWaiter waiter(thread);
    context.gate.Open();
    ASSERT_TRUE(waiter.Result());
    EXPECT_EQ(1, context.calls.load());
    EXPECT_EQ(&context, context.argument.load());
    EXPECT_EQ(thread.PtrImpl(), context.current.load());
    EXPECT_FALSE(AllBitsSet(thread.TId()));

    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_FALSE(thread.Join());      // running is already clear
    EXPECT_TRUE(thread.Join(10000));  // nothing to wait for

    // A second start runs only the new work (the first slot is gone).
    Context second;
    ASSERT_TRUE(thread.Start(&GatedWork, &second));
    EXPECT_FALSE(thread.IsFinished());
    // Join while the work still runs: it waits for the end and joins.
    std::atomic<pid_t> joinerTid(0);
    std::atomic<bool> joined(false);
    std::thread joiner([&] {
        joinerTid = testsupport::CurrentTid();
        joined = thread.Join();
    });
    ASSERT_TRUE(WaitFor([&] { return joinerTid.load() != 0; }));
    EXPECT_TRUE(testsupport::WaitUntilBlocked(joinerTid.load()));
    second.gate.Open();
    joiner.join();
    EXPECT_TRUE(joined.load());
    EXPECT_EQ(1, second.calls.load());
    EXPECT_EQ(1, context.calls.load());
    EXPECT_TRUE(thread.IsFinished());
}

TEST(Thread2Test, JoinWithTimeLimitAnswersFalseWhileTheWorkRuns) {
    Context context;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&GatedWork, &context));
    EXPECT_FALSE(thread.Join(30));
    EXPECT_TRUE(thread.IsRunning());
    context.gate.Open();
    EXPECT_TRUE(thread.Join(10000));
    EXPECT_FALSE(thread.IsRunning());
}

// Run emits the start signal on the caller: the work of a start under way
// runs there too, with the stored argument; once the thread has ended its
// slot is gone and Run calls nothing.
TEST(Thread2Test, RunCallsTheWorkOfTheStartUnderWayOnTheCaller) {
    Context context;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&GatedWork, &context));
    ASSERT_TRUE(WaitFor([&] { return context.calls.load() == 1; }));
    std::atomic<ThreadImpl*> callerSaw(reinterpret_cast<ThreadImpl*>(1));
    std::thread caller([&] {
        thread.PtrImpl()->Run();
        callerSaw = context.current.load();
    });
    // Both calls of the work wait at the gate.
    EXPECT_TRUE(WaitFor([&] { return context.calls.load() == 2; }));
    context.gate.Open();
    caller.join();
    EXPECT_EQ(&context, context.argument.load());
    EXPECT_EQ(nullptr, callerSaw.load());  // the caller is no thread object
    EXPECT_TRUE(thread.Join(10000));

    thread.PtrImpl()->Run();
    EXPECT_EQ(2, context.calls.load());
    EXPECT_FALSE(thread.IsRunning());
}

class Recorder : public libX::utils::Runnable {
public:
    void* Run(void* argument) override {
        ++calls;
        sawNull = argument == nullptr;
        return nullptr;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> sawNull{false};
};

TEST(Thread2Test, RunnableOverrideIsCalledWithNullArgument) {
    Recorder recorder;
    Thread2 thread("runner");
    ASSERT_TRUE(thread.Start(&recorder));
    EXPECT_TRUE(thread.Join(10000));
    EXPECT_EQ(1, recorder.calls.load());
    EXPECT_TRUE(recorder.sawNull.load());
}

TEST(Thread2Test, WorkThatThrowsEndsItsThreadNormally) {
    Context context;
    context.throwIt = true;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&GatedWork, &context));
    BlockedWaiter waiter(thread);
    context.gate.Open();
    EXPECT_TRUE(waiter.Result());
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Join(1000));
}

struct SelfWait {
    Thread2 thread;
    std::atomic<int> answer{-1};
};

void* WaitOnItself(void* argument) {
    SelfWait* context = static_cast<SelfWait*>(argument);
    context->answer = context->thread.Wait(5000) ? 1 : 0;
    return nullptr;
}

TEST(Thread2Test, WaitOnTheThreadItselfAnswersFalseAtOnce) {
    SelfWait context;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(context.thread.Start(&WaitOnItself, &context));
    EXPECT_TRUE(context.thread.Join(10000));
    EXPECT_EQ(0, context.answer.load());
    EXPECT_LT(MillisSince(start), 5000);
}

struct SleepContext {
    Gate started;
    std::atomic<int> wokenEarly{0};
    std::atomic<int> sleptThrough{0};
    Gate proceed;
};

void* SleepTwice(void* argument) {
    SleepContext* context = static_cast<SleepContext*>(argument);
    context->started.Open();
    context->proceed.Wait();
    // A WakeUp given before the sleep ends the first one at once.
    if (!Thread2::TrySleep(60000)) {
        ++context->wokenEarly;
    }
    if (Thread2::TrySleep(50)) {
        ++context->sleptThrough;
    }
    return nullptr;
}

TEST(Thread2Test, WakeUpEndsOneTrySleep) {
    SleepContext context;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&SleepTwice, &context));
    context.started.Wait();
    EXPECT_TRUE(thread.WakeUp());
    context.proceed.Open();
    // Join(ms) waits on the same event: it may only wait once the work has
    // taken the setting, or it would take it itself.
    ASSERT_TRUE(WaitFor([&] { return context.wokenEarly.load() == 1; }));
    ASSERT_TRUE(thread.Join(10000));
    EXPECT_EQ(1, context.wokenEarly.load());
    EXPECT_EQ(1, context.sleptThrough.load());
}

TEST(Thread2Test, WakeUpDuringWaitDoesNotEndItWhileTheWorkRuns) {
    Context context;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&GatedWork, &context));
    BlockedWaiter waiter(thread);
    thread.WakeUp();
    EXPECT_FALSE(WaitFor([&] { return waiter.Returned(); }, kStillBlocked));
    context.gate.Open();
    EXPECT_TRUE(waiter.Result());
    EXPECT_TRUE(thread.Join(1000));
}

struct WakeThenEnd {
    Thread2 thread;
    Gate gate;
};

void* WakeUpItselfAndEnd(void* argument) {
    WakeThenEnd* context = static_cast<WakeThenEnd*>(argument);
    context->gate.Wait();
    context->thread.WakeUp();
    return nullptr;
}

// A WakeUp right before the end sends the waiter back to its wait; the end
// that follows must still reach it, however the two interleave. Readers of
// the object's state make the interleavings vary.
TEST(Thread2Test, WaitSeesAnEndThatFollowsAWakeUp) {
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        WakeThenEnd context;
        // A long name keeps each reader on the state lock a while.
        context.thread.SetName(std::string(1 << 13, 'n'));
        ASSERT_TRUE(context.thread.Start(&WakeUpItselfAndEnd, &context));
        BlockedWaiter waiter(context.thread);
        std::thread readers[2];
        for (auto& reader : readers) {
            reader = std::thread([&] {
                context.gate.Wait();
                for (int i = 0; i < 50; ++i) {
                    context.thread.GetName();
                }
            });
        }
        context.gate.Open();
        EXPECT_TRUE(waiter.Result());
        for (auto& reader : readers) {
            reader.join();
        }
        EXPECT_TRUE(context.thread.Join(10000));
    }
}

TEST(Thread2Test, TrySleepOnAForeignThreadSleepsTheWholeTime) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Thread2::TrySleep(50));
    EXPECT_GE(MillisSince(start), 50);
    EXPECT_EQ(nullptr, ThreadImpl::Current());
}

TEST(Thread2Test, TrySleepWithoutWakeUpRunsTheWholeTime) {
    struct Timed {
        static void* Work(void* argument) {
            const auto start = std::chrono::steady_clock::now();
            const bool whole = Thread2::TrySleep(50);
            *static_cast<long long*>(argument) = whole ? MillisSince(start) : -1;
            return nullptr;
        }
    };
    long long slept = 0;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&Timed::Work, &slept));
    ASSERT_TRUE(thread.Join(10000));
    EXPECT_GE(slept, 50);
}

// Signals keep arriving while the sleep runs; it still lasts its whole time.
TEST(Thread2Test, SleepResumesAfterSignals) {
    testsupport::InterruptSignal interrupt;
    ASSERT_TRUE(interrupt.Installed());

    std::atomic<bool> done(false);
    long long slept = 0;
    std::thread sleeper([&] {
        const auto start = std::chrono::steady_clock::now();
        Thread2::Sleep(300);
        slept = MillisSince(start);
        done = true;
    });
    const pthread_t handle = sleeper.native_handle();
    int sent = 0;
    while (!done.load()) {
        testsupport::InterruptSignal::Send(handle);
        ++sent;
        WaitFor([&] { return done.load(); }, std::chrono::milliseconds(20));
    }
    sleeper.join();
    EXPECT_GT(sent, 1);
    EXPECT_GE(slept, 300);
}

TEST(Thread2Test, StackSizeBelowTheMinimumRefusesTheStart) {
    Context context;
    Thread2 thread;
    thread.SetStackSize(1);
    EXPECT_EQ(1, thread.GetStackSize());
    EXPECT_FALSE(thread.Start(&CountingWork, &context));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_TRUE(AllBitsSet(thread.TId()));

    thread.SetStackSize(0);
    ASSERT_TRUE(thread.Start(&CountingWork, &context));
    EXPECT_TRUE(thread.Join(10000));
    EXPECT_EQ(1, context.calls.load());
}

void* SleepForever(void* argument) {
    ++static_cast<Context*>(argument)->calls;
    for (;;) {
        Thread2::TrySleep(60000);
    }
    return nullptr;
}

// A cancelled work must leave nothing held: its slot is gone and the next
// Start runs only the new work.
TEST(Thread2Test, TerminatedWorkReleasesTheObjectForTheNextStart) {
    Context forever;
    Context next;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&SleepForever, &forever));
    ASSERT_TRUE(WaitFor([&] { return forever.calls.load() == 1; }));
    EXPECT_TRUE(thread.Terminate());
    EXPECT_TRUE(thread.Join(10000));
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_FALSE(thread.Terminate());

    ASSERT_TRUE(thread.Start(&CountingWork, &next));
    EXPECT_TRUE(thread.Join(10000));
    EXPECT_EQ(1, next.calls.load());
    EXPECT_EQ(1, forever.calls.load());
}

TEST(Thread2Test, DetachedThreadRunsToItsEndAndCannotBeJoined) {
    Context context;
    Thread2 thread;
    ASSERT_TRUE(thread.Start(&GatedWork, &context));
    EXPECT_FALSE(thread.Detach());
    EXPECT_FALSE(thread.Join());
    EXPECT_FALSE(thread.Join(10));
    BlockedWaiter waiter(thread);
    context.gate.Open();
    EXPECT_TRUE(waiter.Result());
    EXPECT_TRUE(thread.IsFinished());
}

TEST(Thread2Test, DefaultIsOneObjectForAllThreads) {
    Thread2* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = Thread2::Default(); });
    std::thread b([&] { seen[1] = Thread2::Default(); });
    a.join();
    b.join();
    ASSERT_NE(nullptr, seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], Thread2::Default());
    EXPECT_FALSE(Thread2::Default()->IsRunning());
}

TEST(Thread2Test, UniqueIdCountsFromOneAcrossTheProcess) {
    const int before = ThreadImpl::UniqueId();
    EXPECT_GE(before, 1);
    EXPECT_EQ(before + 1, ThreadImpl::UniqueId());
}

}  // namespace
