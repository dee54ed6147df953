#pragma once

#include <functional>

#include "common/Libraries/Thread/ThreadPool/TCondition.h"
#include "common/Libraries/Thread/ThreadPool/TThread.h"
#include "common/Libraries/Thread/ThreadPool/ThreadPool.h"

// One worker of a ThreadPool: lists itself idle, waits for a job, runs it,
// and again, until the pool stops it. Owned and driven by its pool.
class TPoolThread : public TThread {
public:
    TPoolThread(const int& number, ThreadPool* pool);
    ~TPoolThread() override;

    // The worker's loop, on its own thread.
    void Run() override;

private:
    friend class ThreadPool;

    ThreadPool* m_pool;
    ThreadPool::Task* m_task;
    std::function<void()> m_job;
    bool m_deleteTask;
    // Guards task, job, delete task and stop; the worker waits on it.
    TCondition m_handoff;
    bool m_stop;
    // Held by the worker's thread for the whole of its loop.
    libX::utils::Locker m_runLock;
};
