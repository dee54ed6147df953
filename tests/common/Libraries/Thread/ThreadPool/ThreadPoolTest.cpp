#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/Libraries/Thread/ThreadPool/ThreadPool.h"
#include "common/Sources/Utils/Exception.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadState.h"

using testsupport::Gate;
using testsupport::WaitFor;

namespace {

const std::chrono::milliseconds kStillBlocked(100);

// Every test reads what it logged.
class ThreadPoolTest : public ::testing::Test {
protected:
    std::string Logged() const { return m_log.Text(); }

private:
    testsupport::LogCapture m_log;
};

// Records which thread ran each job, in order.
class ThreadLog {
public:
    void Add() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads.push_back(pthread_self());
    }
    std::vector<pthread_t> Get() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::vector<pthread_t> m_threads;
};

// Jobs go to the worker idle longest, so one job at a time cycles through
// all workers in a fixed order.
TEST_F(ThreadPoolTest, JobsGoToTheLongestIdleWorker) {
    ThreadPool pool(3);
    pool.SyncAll();
    ThreadLog ran;
    for (int i = 0; i < 6; ++i) {
        ThreadPool::Task task;
        pool.Run(
            &task, [&ran] { ran.Add(); }, false);
        pool.Sync(&task);
        // The worker lists itself idle again after its job.
        pool.SyncAll();
    }
    const std::vector<pthread_t> threads = ran.Get();
    ASSERT_EQ(6u, threads.size());
    EXPECT_EQ(3u, std::set<pthread_t>(threads.begin(), threads.end()).size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pthread_equal(threads[i], threads[i + 3]));
    }
}

// Four jobs on two workers: each further Run waits until a worker is done,
// and the job goes to the worker that finished.
TEST_F(ThreadPoolTest, RunWaitsForAFreeWorkerAndHandsItTheNextJob) {
    // Declared before the pool, so the pool's end waits for their jobs.
    Gate gates[4];
    std::atomic<pthread_t> ranOn[4] = {};
    std::atomic<int> started(0);
    ThreadPool::Task tasks[4];
    ThreadPool pool(2);
    pool.SyncAll();
    auto job = [&](int i) {
        return [&, i] {
            ranOn[i] = pthread_self();
            ++started;
            gates[i].Wait();
        };
    };
    pool.Run(&tasks[0], job(0), false);
    pool.Run(&tasks[1], job(1), false);
    ASSERT_TRUE(WaitFor([&] { return started.load() == 2; }));

    std::atomic<int> handedOut(0);
    std::thread caller([&] {
        for (int i = 2; i < 4; ++i) {
            pool.Run(&tasks[i], job(i), false);
            ++handedOut;
        }
    });
    // Whatever fails below, the caller and the workers get to their end.
    struct OpenAll {
        Gate* gates;
        std::thread* caller;
        ~OpenAll() {
            for (int i = 0; i < 4; ++i) {
                gates[i].Open();
            }
            caller->join();
        }
    } openAll{gates, &caller};

    EXPECT_FALSE(WaitFor([&] { return handedOut.load() > 0; }, kStillBlocked));
    gates[0].Open();
    ASSERT_TRUE(WaitFor([&] { return started.load() == 3; }));
    EXPECT_TRUE(pthread_equal(ranOn[0].load(), ranOn[2].load()));
    EXPECT_FALSE(WaitFor([&] { return handedOut.load() > 1; }, kStillBlocked));

    gates[1].Open();
    ASSERT_TRUE(WaitFor([&] { return started.load() == 4; }));
    EXPECT_TRUE(pthread_equal(ranOn[1].load(), ranOn[3].load()));
}

TEST_F(ThreadPoolTest, RunOfATaskStillRunningWaitsForItsEnd) {
    ThreadPool::Task task;
    Gate gate;
    std::atomic<int> runs(0);
    ThreadPool pool(2);
    pool.Run(
        &task,
        [&] {
            ++runs;
            gate.Wait();
        },
        false);
    std::atomic<bool> secondHandedOut(false);
    std::thread caller([&] {
        pool.Run(
            &task, [&] { ++runs; }, false);
        secondHandedOut = true;
    });
    EXPECT_FALSE(WaitFor([&] { return secondHandedOut.load(); }, kStillBlocked));
    EXPECT_EQ(1, runs.load());
    gate.Open();
    caller.join();
    pool.Sync(&task);
    EXPECT_EQ(2, runs.load());
}

TEST_F(ThreadPoolTest, SyncWaitsUntilTheJobHasRun) {
    ThreadPool::Task task;
    Gate gate;
    std::atomic<bool> done(false);
    ThreadPool pool(1);
    pool.Run(
        &task,
        [&] {
            gate.Wait();
            done = true;
        },
        false);
    std::atomic<bool> synced(false);
    std::thread syncer([&] {
        pool.Sync(&task);
        synced = true;
    });
    EXPECT_FALSE(WaitFor([&] { return synced.load(); }, kStillBlocked));
    gate.Open();
    syncer.join();
    EXPECT_TRUE(done.load());
}

TEST_F(ThreadPoolTest, NullTaskAndEmptyJobRunNothing) {
    ThreadPool pool(1);
    std::atomic<int> calls(0);
    pool.Run(
        nullptr, [&] { ++calls; }, false);
    pool.Sync(nullptr);
    {
        ThreadPool::Task task;
        pool.Run(&task, std::function<void()>(), false);
        pool.Sync(&task);
    }
    pool.SyncAll();
    EXPECT_EQ(0, calls.load());
    EXPECT_EQ(std::string::npos, Logged().find("(TJob)"));
}

// A derived task's override gets the job function.
class CountingTask : public ThreadPool::Task {
public:
    explicit CountingTask(std::atomic<int>* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~CountingTask() override {
        if (m_destroyed != nullptr) {
            ++*m_destroyed;
        }
    }
    void Run(std::function<void()> job) override {
        ++calls;
        ThreadPool::Task::Run(job);
    }
    std::atomic<int> calls{0};

private:
    std::atomic<int>* m_destroyed;
};

TEST_F(ThreadPoolTest, DerivedTaskRunsItsOverrideWithTheJob) {
    CountingTask task;
    std::atomic<int> jobs(0);
    ThreadPool pool(1);
    pool.Run(
        &task, [&] { ++jobs; }, false);
    pool.Sync(&task);
    EXPECT_EQ(1, task.calls.load());
    EXPECT_EQ(1, jobs.load());
}

TEST_F(ThreadPoolTest, TaskHandedOutForDeletionIsDeletedAfterItsJob) {
    std::atomic<int> destroyed(0);
    std::atomic<int> jobs(0);
    {
        ThreadPool pool(2);
        for (int i = 0; i < 4; ++i) {
            pool.Run(
                new CountingTask(&destroyed), [&] { ++jobs; }, true);
        }
        pool.SyncAll();
        EXPECT_EQ(4, destroyed.load());
    }
    EXPECT_EQ(4, jobs.load());
    // Its running lock was released before the deletion.
    EXPECT_EQ(std::string::npos, Logged().find("(TJob) destructor : job is still running!"));
}

TEST_F(ThreadPoolTest, DestructorWaitsForRunningJobs) {
    ThreadPool::Task tasks[2];
    Gate gate;
    std::atomic<int> finished(0);
    std::atomic<int> started(0);
    std::unique_ptr<ThreadPool> pool(new ThreadPool(2));
    for (auto& task : tasks) {
        pool->Run(
            &task,
            [&] {
                ++started;
                gate.Wait();
                ++finished;
            },
            false);
    }
    ASSERT_TRUE(WaitFor([&] { return started.load() == 2; }));
    std::atomic<bool> destroyed(false);
    std::thread destroyer([&] {
        pool.reset();
        destroyed = true;
    });
    EXPECT_FALSE(WaitFor([&] { return destroyed.load(); }, kStillBlocked));
    gate.Open();
    destroyer.join();
    EXPECT_EQ(2, finished.load());
}

TEST_F(ThreadPoolTest, PoolOfSizeZeroIsRefused) {
    EXPECT_THROW(ThreadPool pool(0), libX::utils::Exception);
}

// pthread_create fails with EAGAIN once the process limit of the real user
// is reached; root is exempt, so the child becomes "nobody" first. No log
// capture here: the re-executed child ends with _exit, which would leave its
// capture directory behind.
TEST(ThreadPoolDeathTest, WorkerThatCannotStartMakesTheConstructorThrow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (getuid() == 0 && setuid(65534) != 0) {
                _exit(2);
            }
            rlimit limit;
            getrlimit(RLIMIT_NPROC, &limit);
            limit.rlim_cur = 1;
            setrlimit(RLIMIT_NPROC, &limit);
            try {
                ThreadPool pool(3);
            } catch (const libX::utils::Exception&) {
                _exit(0);
            }
            _exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
