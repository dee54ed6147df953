#pragma once

#include "common/Sources/Utils/Locker.h"

namespace libX {
namespace utils {

// Signed 32-bit count, 0 at construction, changed under a Locker so that
// concurrent changes are never lost. Any thread.
class Counter {
public:
    Counter();
    virtual ~Counter();
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    // Adds 1 (the spelling is the system's own).
    void Incement();
    // Subtracts 1.
    void Decement();
    // The count as of the last completed change.
    int Count() const;

private:
    int m_count;
    mutable Locker m_locker;
};

}  // namespace utils
}  // namespace libX
