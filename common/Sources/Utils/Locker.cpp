#include "common/Sources/Utils/Locker.h"

#include "common/Sources/Utils/LockerImpl_POSIX.h"

namespace libX {
namespace utils {

Locker::Locker() : Core(*new LockerImpl()) {}
Locker::Locker(LockerImpl& impl) : Core(impl) {}
Locker::~Locker() = default;

bool Locker::Lock() { return PtrImpl()->Lock(); }
bool Locker::UnLock() { return PtrImpl()->UnLock(); }
bool Locker::TryLock() { return PtrImpl()->TryLock(); }
bool Locker::TryLock(unsigned int ms) { return PtrImpl()->TryLock(ms); }
bool Locker::IsLocked() { return PtrImpl()->IsLocked(); }

// The implementation is always the LockerImpl given to Core.
LockerImpl* Locker::GetPtr() { return static_cast<LockerImpl*>(Core::PtrImpl()); }
const LockerImpl* Locker::GetPtr() const { return static_cast<const LockerImpl*>(Core::PtrImpl()); }
LockerImpl* Locker::PtrImpl() { return GetPtr(); }
const LockerImpl* Locker::PtrImpl() const { return GetPtr(); }

}  // namespace utils
}  // namespace libX
