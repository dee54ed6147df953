#pragma once

#include <pthread.h>

#include <atomic>

#include "common/Sources/Utils/Locker.h"

// Entry point handed to pthread_create: calls the TThread's Run, then clears
// its running flag. A null object returns at once.
void* _run_thread(void* object);

// Abstract POSIX thread: the work is Run(), entered through _run_thread.
// Failures of the POSIX calls are logged at EROR and otherwise ignored.
// Create, Detach, Join, Cancel and the destructor belong to the owner's
// thread; Exit and Sleep act on the calling thread.
class TThread {
public:
    explicit TThread(const int& number);
    // Cancels the thread when it still runs (it is not joined).
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // The thread's work; its end clears the running flag.
    virtual void Run() = 0;

    int GetThreadNo() const { return m_threadNo; }
    void SetThreadNo(const int& number) { m_threadNo = number; }
    // True from a successful Create until Run returns or Join.
    bool IsRunning() const { return m_running.load(); }

    // Starts the thread, detached or joinable, optionally with system
    // contention scope. Logs and does nothing while the thread runs.
    void Create(const bool& detached, const bool& systemScope);
    // Detaches a joinable thread.
    void Detach();
    // Waits for a joinable thread (also one whose Run has already returned)
    // and clears the running flag.
    void Join();
    // Requests cancellation of a running thread; the flag stays as it is.
    void Cancel();
    // On the object's own running thread: ends it with pthread_exit.
    void Exit();
    // When running: one nanosleep of `seconds` (0 or less sleeps no time) of
    // the calling thread, not resumed when interrupted; answers its result
    // (0, or -1). When not running: 0 at once.
    int Sleep(const double& seconds);

private:
    friend void* _run_thread(void* object);

    pthread_t m_thread;
    std::atomic<bool> m_running;
    int m_threadNo;
    // Created joinable and neither joined nor detached yet.
    bool m_joinable;
    // Orders the handle written by pthread_create against its readers.
    libX::utils::Locker m_handleLock;
};
