#pragma once

#include "common/Sources/Utils/Core.h"

namespace libX {
namespace utils {

class RwLockerImpl;

// Reader-writer lock: any number of readers at once, or one writer. Whether
// waiting writers go before new readers is the platform's default. Not
// recursive; a thread unlocks only what it holds. Failures show only in the
// bool results (true when the POSIX call succeeded). Any thread.
class RwLocker : public Core {
public:
    RwLocker();
    // Takes ownership of an object the caller created with new.
    explicit RwLocker(RwLockerImpl& impl);
    ~RwLocker() override;

    // Blocks until shared access is held.
    bool ReadLock();
    // Shared access only if it is available at once.
    bool TryReadLock();
    // Blocks until exclusive access is held.
    bool WriteLock();
    // Exclusive access only if it is available at once.
    bool TryWriteLock();
    // Releases the shared or exclusive access the calling thread holds.
    bool UnLock();

    RwLockerImpl* PtrImpl();
    const RwLockerImpl* PtrImpl() const;
};

}  // namespace utils
}  // namespace libX
