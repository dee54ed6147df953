#pragma once

#include "common/Sources/Utils/Core.h"

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

namespace libX {
namespace utils {

// One POSIX mutex with default attributes (normal, not recursive).
class LockerImpl : public CoreImpl {
public:
    LockerImpl();
    ~LockerImpl() override;

    bool Lock();
    bool UnLock();
    bool TryLock();
    // Waits at most `ms` milliseconds, on a wall-clock deadline (the only
    // timed lock the target's C library has), so a clock step moves it.
    bool TryLock(unsigned int ms);
    bool IsLocked();

    // The native mutex, for condition variables that wait on it.
    pthread_mutex_t* Native() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

}  // namespace utils
}  // namespace libX
