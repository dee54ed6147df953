#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <functional>

#include "common/Libraries/Thread/ThreadPool/TThread.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadState.h"

using testsupport::WaitFor;

namespace {

// Runs a given function as its work.
class FunctionThread : public TThread {
public:
    explicit FunctionThread(std::function<void(FunctionThread&)> work, int number = 0)
        : TThread(number), m_work(std::move(work)) {}
    void Run() override { m_work(*this); }

private:
    std::function<void(FunctionThread&)> m_work;
};

class TThreadTest : public ::testing::Test {
protected:
    std::string Logged() const { return m_log.Text(); }

private:
    testsupport::LogCapture m_log;
};

long long NowMicros() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec;
}

TEST_F(TThreadTest, RunningFlagFollowsTheWorkAndJoinCollectsAnEndedThread) {
    std::atomic<bool> ran(false);
    FunctionThread thread([&](FunctionThread&) { ran = true; }, 7);
    EXPECT_EQ(7, thread.GetThreadNo());
    EXPECT_FALSE(thread.IsRunning());
    thread.Create(false, true);
    ASSERT_TRUE(WaitFor([&] { return !thread.IsRunning(); }));
    EXPECT_TRUE(ran.load());
    // The work has returned; the join still collects the thread.
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(std::string::npos, Logged().find("(TThread)"));
}

TEST_F(TThreadTest, SecondCreateWhileRunningIsLoggedAndStartsNothing) {
    testsupport::Gate gate;
    std::atomic<int> runs(0);
    FunctionThread thread([&](FunctionThread&) {
        ++runs;
        gate.Wait();
    });
    thread.Create(false, false);
    thread.Create(false, false);
    EXPECT_NE(std::string::npos, Logged().find("(TThread) create : thread is already running"));
    gate.Open();
    thread.Join();
    EXPECT_EQ(1, runs.load());
}

TEST_F(TThreadTest, DetachedThreadClearsItsFlagWhenDone) {
    std::atomic<bool> ran(false);
    FunctionThread thread([&](FunctionThread&) { ran = true; });
    thread.Create(true, true);
    ASSERT_TRUE(WaitFor([&] { return !thread.IsRunning(); }));
    EXPECT_TRUE(ran.load());
}

TEST_F(TThreadTest, ExitEndsTheOwnThreadOnly) {
    std::atomic<bool> afterExit(false);
    FunctionThread thread([&](FunctionThread& self) {
        self.Exit();
        afterExit = true;
    });
    // Not the object's own thread: nothing happens.
    thread.Exit();
    thread.Create(false, false);
    thread.Join();
    EXPECT_FALSE(afterExit.load());
}

TEST_F(TThreadTest, SleepActsOnlyWhileRunning) {
    FunctionThread idle([](FunctionThread&) {});
    const long long before = NowMicros();
    EXPECT_EQ(0, idle.Sleep(5.0));
    EXPECT_LT(NowMicros() - before, 5000000);

    std::atomic<int> negative(-2);
    std::atomic<int> shortSleep(-2);
    std::atomic<long long> slept(0);
    FunctionThread sleeper([&](FunctionThread& self) {
        negative = self.Sleep(-1.0);
        const long long start = NowMicros();
        shortSleep = self.Sleep(0.05);
        slept = NowMicros() - start;
    });
    sleeper.Create(false, false);
    sleeper.Join();
    EXPECT_EQ(0, negative.load());
    EXPECT_EQ(0, shortSleep.load());
    EXPECT_GE(slept.load(), 50000);
}

}  // namespace
