#pragma once

#include <functional>
#include <list>

#include "common/Libraries/Thread/ThreadPool/TCondition.h"

class TPoolThread;

// Fixed-size pool of worker threads; each job goes to the worker that has been
// idle longest. Run, Sync, SyncAll and the destructor may be called from any
// thread except a worker of this pool (a job must not wait for the pool).
class ThreadPool {
public:
    // A job's handle. Derive it and override Run, or use it plain and pass the
    // work as the job function. It counts as running from the moment Run hands
    // it out until its worker has run it; meanwhile Sync waits and a second
    // Run of the same task waits.
    class Task {
    public:
        Task();
        // Logs "(TJob) destructor : job is still running!" when destroyed
        // while handed out. Never throws.
        virtual ~Task();
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;

        // Runs on the worker's thread; calls `job` when it is not empty.
        virtual void Run(std::function<void()> job);

    private:
        friend class ThreadPool;
        friend class TPoolThread;

        // The running lock. It is taken by the thread that hands the task out
        // and released by the worker, which a mutex does not allow; so it is a
        // flag under a condition.
        void LockRunning();
        void UnLockRunning();
        bool IsRunningLocked();

        TCondition m_runningCond;
        bool m_running;
    };

    // Starts `size` joinable workers numbered 0 to size - 1. Throws
    // libX::utils::Exception for size 0 or when a worker cannot be started
    // (the workers already started are stopped first), so no pool exists
    // that would leave its callers waiting for ever.
    explicit ThreadPool(const unsigned int& size);
    // Waits for every job, then stops and joins every worker.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Hands `job` for `task` to the longest-idle worker, waiting for an idle
    // worker and for an earlier run of the same task to finish. With
    // `deleteTask` the worker deletes the task after the job; the caller must
    // not touch it afterwards. A null task does nothing.
    void Run(ThreadPool::Task* task, std::function<void()> job, const bool& deleteTask);
    // Waits until the task is neither handed out nor running. Null: nothing.
    void Sync(ThreadPool::Task* task);
    // Waits until every worker is idle.
    void SyncAll();
    // Waits for an idle worker and takes the longest-idle one off the list.
    TPoolThread* GetIdle();
    // Lists the worker as idle (at the back) unless it is already listed.
    void AppendIdle(TPoolThread* worker);

private:
    // Stops, joins and deletes the first `count` workers.
    void StopWorkers(unsigned int count);

    unsigned int m_size;
    TPoolThread** m_workers;
    std::list<TPoolThread*> m_idle;
    TCondition m_cond;
};
