#pragma once

#include "common/Sources/Utils/Core.h"

#include <pthread.h>

namespace libX {
namespace utils {

// One POSIX reader-writer lock with default attributes.
class RwLockerImpl : public CoreImpl {
public:
    RwLockerImpl();
    ~RwLockerImpl() override;

    bool ReadLock();
    bool TryReadLock();
    bool WriteLock();
    bool TryWriteLock();
    bool UnLock();

private:
    pthread_rwlock_t m_rwlock;
};

}  // namespace utils
}  // namespace libX
