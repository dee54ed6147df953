#pragma once

#include "common/Sources/Utils/Core.h"

namespace libX {
namespace utils {

class LockerImpl;

// The runtime's mutex: not recursive; only the holder unlocks it. Failures
// show only in the bool results. Any thread.
class Locker : public Core {
public:
    Locker();
    explicit Locker(LockerImpl& impl);
    ~Locker() override;

    bool Lock();
    bool UnLock();
    bool TryLock();
    // Waits at most `ms` milliseconds (wall-clock deadline, unlike the other
    // timed waits: a clock step moves it); true when taken.
    bool TryLock(unsigned int ms);
    // True when any thread, the caller included, holds the mutex.
    bool IsLocked();

    LockerImpl* GetPtr();
    const LockerImpl* GetPtr() const;
    LockerImpl* PtrImpl();
    const LockerImpl* PtrImpl() const;
};

// Holds a Locker for one scope.
class LockGuard {
public:
    explicit LockGuard(Locker& locker) : m_locker(locker) { m_locker.Lock(); }
    ~LockGuard() { m_locker.UnLock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Locker& m_locker;
};

}  // namespace utils
}  // namespace libX
