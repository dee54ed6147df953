#include "common/Sources/Utils/LockerImpl_POSIX.h"

#include "common/Sources/Utils/WallDeadline.h"

namespace libX {
namespace utils {

LockerImpl::LockerImpl() { pthread_mutex_init(&m_mutex, nullptr); }

LockerImpl::~LockerImpl() { pthread_mutex_destroy(&m_mutex); }

bool LockerImpl::Lock() { return pthread_mutex_lock(&m_mutex) == 0; }
bool LockerImpl::UnLock() { return pthread_mutex_unlock(&m_mutex) == 0; }
bool LockerImpl::TryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }

bool LockerImpl::TryLock(unsigned int ms) {
    const struct timespec deadline = WallDeadlineFromNow(ms);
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
