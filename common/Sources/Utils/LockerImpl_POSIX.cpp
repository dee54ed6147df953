#include "common/Sources/Utils/LockerImpl_POSIX.h"

namespace libX {
namespace utils {

LockerImpl::LockerImpl() { pthread_mutex_init(&m_mutex, nullptr); }

LockerImpl::~LockerImpl() { pthread_mutex_destroy(&m_mutex); }

bool LockerImpl::Lock() { return pthread_mutex_lock(&m_mutex) == 0; }
bool LockerImpl::UnLock() { return pthread_mutex_unlock(&m_mutex) == 0; }
bool LockerImpl::TryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }

struct timespec LockerImpl::DeadlineAfter(const struct timeval& now, unsigned int ms) {
    long long seconds = now.tv_sec + ms / 1000;
    long long micros = now.tv_usec + static_cast<long long>(ms % 1000) * 1000;
    while (micros >= 1000000) {
        micros -= 1000000;
        ++seconds;
    }
    struct timespec deadline;
    deadline.tv_sec = static_cast<time_t>(seconds);
    deadline.tv_nsec = static_cast<long>(micros * 1000);
    return deadline;
}

bool LockerImpl::TryLock(unsigned int ms) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    const struct timespec deadline = DeadlineAfter(now, ms);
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
