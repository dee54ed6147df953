#include "common/Sources/Utils/RwLockerImpl_POSIX.h"

namespace libX {
namespace utils {

RwLockerImpl::RwLockerImpl() { pthread_rwlock_init(&m_rwlock, nullptr); }

RwLockerImpl::~RwLockerImpl() { pthread_rwlock_destroy(&m_rwlock); }

bool RwLockerImpl::ReadLock() { return pthread_rwlock_rdlock(&m_rwlock) == 0; }
bool RwLockerImpl::TryReadLock() { return pthread_rwlock_tryrdlock(&m_rwlock) == 0; }
bool RwLockerImpl::WriteLock() { return pthread_rwlock_wrlock(&m_rwlock) == 0; }
bool RwLockerImpl::TryWriteLock() { return pthread_rwlock_trywrlock(&m_rwlock) == 0; }
bool RwLockerImpl::UnLock() { return pthread_rwlock_unlock(&m_rwlock) == 0; }

}  // namespace utils
}  // namespace libX
