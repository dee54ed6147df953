#include "common/Sources/Utils/LockerImpl_POSIX.h"

#include "common/Sources/Utils/Deadline.h"

namespace libX {
namespace utils {

LockerImpl::LockerImpl() { pthread_mutex_init(&m_mutex, nullptr); }

LockerImpl::~LockerImpl() { pthread_mutex_destroy(&m_mutex); }

bool LockerImpl::Lock() { return pthread_mutex_lock(&m_mutex) == 0; }
bool LockerImpl::UnLock() { return pthread_mutex_unlock(&m_mutex) == 0; }
bool LockerImpl::TryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }

// The one timed lock that POSIX and the device's C library (musl) offer takes
// a CLOCK_REALTIME deadline; pthread_mutex_clocklock is glibc-only (2.30+).
bool LockerImpl::TryLock(unsigned int ms) {
    const struct timespec deadline = DeadlineFromNow(CLOCK_REALTIME, ms);
    return pthread_mutex_timedlock(&m_mutex, &deadline) == 0;
}

bool LockerImpl::IsLocked() {
    if (pthread_mutex_trylock(&m_mutex) != 0) {
        return true;
    }
    pthread_mutex_unlock(&m_mutex);
    return false;
}

}  // namespace utils
}  // namespace libX
