#pragma once

#include <pthread.h>

#include "common/Sources/Utils/Locker.h"

// A Locker with a POSIX condition variable (monotonic clock, as every runtime
// condition) beside it; waits use the Locker's native mutex, so the caller
// holds the Locker around Wait. Any thread.
class TCondition : public libX::utils::Locker {
public:
    // Throws libX::utils::Exception when the condition cannot be created.
    TCondition();
    ~TCondition() override;

    // Releases the Locker, waits for a Signal or BroadCast, takes it again.
    // The caller holds the Locker and re-checks its predicate afterwards.
    void Wait();
    // Wakes one waiter / every waiter.
    void Signal();
    void BroadCast();

private:
    pthread_cond_t m_cond;
};
