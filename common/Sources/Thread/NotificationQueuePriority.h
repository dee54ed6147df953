#pragma once

#include <map>

#include "common/Libraries/Utils/AutoPtr.h"
#include "common/Sources/Thread/Notification.h"
#include "common/Sources/Thread/NotificationWaitList.h"
#include "common/Sources/Utils/Locker.h"

namespace libX {
namespace utils {

// Notification queue ordered by an integer priority, smallest value first and
// first in first out among equal values. A notification enqueued while
// consumers wait goes straight to the one that has waited longest. Every
// operation may be called from any thread; the lock is never held while a
// consumer sleeps.
class NotificationQueuePriority {
public:
    NotificationQueuePriority();
    // Clears the queue. No thread may wait on it any more.
    ~NotificationQueuePriority();
    NotificationQueuePriority(const NotificationQueuePriority&) = delete;
    NotificationQueuePriority& operator=(const NotificationQueuePriority&) = delete;

    // Queues `n` after the entries of equal priority, or hands it to the
    // longest-waiting consumer.
    void Enqueue(AutoPtr<Notification> n, int priority);
    // The entry of smallest priority, or null when empty; never waits. A
    // result carries one reference that the caller gives up with Release().
    Notification* Dequeue();
    // As Dequeue, but waits for a notification; null only after WakeUpAll.
    Notification* WaitDequeue();
    // As WaitDequeue, waiting at most `ms` milliseconds (monotonic clock);
    // null on time-out or after WakeUpAll.
    Notification* WaitDequeue(unsigned int ms);
    // Wakes every waiting consumer without a notification.
    void WakeUpAll();

    bool Empty() const;
    int Size() const;
    // Drops every queued notification; waiting consumers are not affected.
    void Clear();

    // The process-wide queue, created on first use and never freed.
    static NotificationQueuePriority* Default();

private:
    // Removes and returns the entry of smallest priority; the lock is held.
    AutoPtr<Notification> DequeueOne();

    std::multimap<int, AutoPtr<Notification> > m_queue;
    NotificationWaitList m_waiters;
    mutable Locker m_lock;
};

}  // namespace utils
}  // namespace libX
