#include "common/Sources/Utils/RwLocker.h"

#include "common/Sources/Utils/RwLockerImpl_POSIX.h"

namespace libX {
namespace utils {

RwLocker::RwLocker() : Core(*new RwLockerImpl()) {}
RwLocker::RwLocker(RwLockerImpl& impl) : Core(impl) {}
RwLocker::~RwLocker() = default;

bool RwLocker::ReadLock() { return PtrImpl()->ReadLock(); }
bool RwLocker::TryReadLock() { return PtrImpl()->TryReadLock(); }
bool RwLocker::WriteLock() { return PtrImpl()->WriteLock(); }
bool RwLocker::TryWriteLock() { return PtrImpl()->TryWriteLock(); }
bool RwLocker::UnLock() { return PtrImpl()->UnLock(); }

// The implementation is always the RwLockerImpl given to Core.
RwLockerImpl* RwLocker::PtrImpl() { return static_cast<RwLockerImpl*>(Core::PtrImpl()); }
const RwLockerImpl* RwLocker::PtrImpl() const {
    return static_cast<const RwLockerImpl*>(Core::PtrImpl());
}

}  // namespace utils
}  // namespace libX
