#include "common/Libraries/Thread/ThreadPool/ThreadPool.h"

#include <algorithm>

#include "common/Libraries/Thread/ThreadPool/TPoolThread.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/Exception.h"

ThreadPool::Task::Task() : m_running(false) {}

ThreadPool::Task::~Task() {
    try {
        if (IsRunningLocked()) {
            XLOG_TEXT(EROR, "(TJob) destructor : job is still running!");
        }
    } catch (...) {
        // A destructor lets nothing escape.
    }
}

void ThreadPool::Task::Run(std::function<void()> job) {
    if (job) {
        job();
    }
}

void ThreadPool::Task::LockRunning() {
    libX::utils::LockGuard guard(m_runningCond);
    while (m_running) {
        m_runningCond.Wait();
    }
    m_running = true;
}

void ThreadPool::Task::UnLockRunning() {
    libX::utils::LockGuard guard(m_runningCond);
    m_running = false;
    // Both Sync callers and a second Run may wait.
    m_runningCond.BroadCast();
}

bool ThreadPool::Task::IsRunningLocked() {
    libX::utils::LockGuard guard(m_runningCond);
    return m_running;
}

ThreadPool::ThreadPool(const unsigned int& size) : m_size(size), m_workers(nullptr) {
    // Without workers, or with one that never starts, Run or SyncAll would
    // wait for ever: refuse such a pool at once.
    if (size == 0) {
        LIBX_THROW(libX::utils::Exception, "thread pool of size 0");
    }
    m_workers = new TPoolThread*[size];
    for (unsigned int i = 0; i < size; ++i) {
        m_workers[i] = new TPoolThread(static_cast<int>(i), this);
        // Joinable, so the destructor can wait until a worker's thread no
        // longer touches the worker object before deleting it.
        m_workers[i]->Create(false, true);
        if (!m_workers[i]->IsRunning()) {
            // Create has logged the cause.
            StopWorkers(i + 1);
            delete[] m_workers;
            m_workers = nullptr;
            LIBX_THROW(libX::utils::Exception, "thread pool : worker %u failed to start", i);
        }
    }
}

ThreadPool::~ThreadPool() {
    SyncAll();
    StopWorkers(m_size);
    delete[] m_workers;
}

void ThreadPool::StopWorkers(unsigned int count) {
    for (unsigned int i = 0; i < count; ++i) {
        TPoolThread* worker = m_workers[i];
        libX::utils::LockGuard guard(worker->m_handoff);
        worker->m_stop = true;
        worker->m_task = nullptr;
        worker->m_job = nullptr;
        worker->m_handoff.Signal();
    }
    for (unsigned int i = 0; i < count; ++i) {
        TPoolThread* worker = m_workers[i];
        // Taken once the worker has left its loop.
        worker->m_runLock.Lock();
        worker->m_runLock.UnLock();
        // The join also covers a worker that has not reached its loop yet,
        // and the running flag is clear afterwards, so nothing is cancelled.
        worker->Join();
        delete worker;
    }
}

void ThreadPool::Run(ThreadPool::Task* task, std::function<void()> job, const bool& deleteTask) {
    if (task == nullptr) {
        return;
    }
    const bool deleteAfter = deleteTask;
    TPoolThread* worker = GetIdle();
    task->LockRunning();
    libX::utils::LockGuard guard(worker->m_handoff);
    worker->m_task = task;
    worker->m_job = job;
    worker->m_deleteTask = deleteAfter;
    worker->m_handoff.Signal();
}

void ThreadPool::Sync(ThreadPool::Task* task) {
    if (task == nullptr) {
        return;
    }
    task->LockRunning();
    task->UnLockRunning();
}

void ThreadPool::SyncAll() {
    libX::utils::LockGuard guard(m_cond);
    while (m_idle.size() < m_size) {
        m_cond.Wait();
    }
}

TPoolThread* ThreadPool::GetIdle() {
    libX::utils::LockGuard guard(m_cond);
    while (m_idle.empty()) {
        m_cond.Wait();
    }
    TPoolThread* worker = m_idle.front();
    m_idle.pop_front();
    return worker;
}

void ThreadPool::AppendIdle(TPoolThread* worker) {
    libX::utils::LockGuard guard(m_cond);
    if (std::find(m_idle.begin(), m_idle.end(), worker) != m_idle.end()) {
        return;
    }
    m_idle.push_back(worker);
    // Waiters for one idle worker and for all of them share this condition.
    m_cond.BroadCast();
}
