#include "common/Libraries/Thread/ThreadPool/TPoolThread.h"

#include <utility>

TPoolThread::TPoolThread(const int& number, ThreadPool* pool)
    : TThread(number), m_pool(pool), m_task(nullptr), m_deleteTask(false), m_stop(false) {}

TPoolThread::~TPoolThread() = default;

void TPoolThread::Run() {
    m_runLock.Lock();
    for (;;) {
        {
            libX::utils::LockGuard guard(m_handoff);
            if (m_stop) {
                break;
            }
        }
        m_pool->AppendIdle(this);

        ThreadPool::Task* task = nullptr;
        std::function<void()> job;
        bool deleteTask = false;
        {
            libX::utils::LockGuard guard(m_handoff);
            while (m_task == nullptr && !m_stop) {
                m_handoff.Wait();
            }
            task = m_task;
            job = m_job;
            deleteTask = m_deleteTask;
        }
        if (task == nullptr) {
            continue;
        }

        // Only the run lock is held while the job runs.
        task->Run(job);
        task->UnLockRunning();
        if (deleteTask) {
            delete task;
        }

        std::function<void()> old;
        {
            libX::utils::LockGuard guard(m_handoff);
            m_task = nullptr;
            old = std::move(m_job);
            m_job = nullptr;
        }
        // `old` and `job` (the closures) are destroyed here, outside the lock.
    }
    m_runLock.UnLock();
}
