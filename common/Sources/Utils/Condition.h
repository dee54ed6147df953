#pragma once

#include <deque>

#include "common/Sources/Utils/Locker.h"

namespace libX {
namespace utils {

class Waiter;

// First-in first-out list of waiting events. A thread EnQueues its own
// Waiter, waits on it, and DeQueues it if it stops waiting before being
// released. The list does not own the waiters. Any thread; the list's lock is
// never held while a caller waits.
class Condition {
public:
    Condition();
    // Listed waiters are neither set nor destroyed.
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Appends the waiter at the back.
    void EnQueue(Waiter& waiter);
    // Removes the first entry of this waiter; nothing when it is not listed.
    void DeQueue(Waiter& waiter);
    // Sets the oldest waiter and removes it; nothing on an empty list.
    void Signal();
    // Sets every waiter, oldest first, then empties the list.
    void BroadCast();

private:
    std::deque<Waiter*> m_waiters;
    Locker m_lock;
};

}  // namespace utils
}  // namespace libX
