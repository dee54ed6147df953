#pragma once

#include <deque>

#include "common/Libraries/Utils/AutoPtr.h"
#include "common/Sources/Thread/Notification.h"
#include "common/Sources/Thread/NotificationWaitList.h"
#include "common/Sources/Utils/Locker.h"

namespace libX {
namespace utils {

// First-in first-out queue of notifications between any number of producer
// and consumer threads. A notification enqueued while consumers wait goes
// straight to the one that has waited longest. Every operation may be called
// from any thread; the lock is never held while a consumer sleeps.
class NotificationQueue {
public:
    NotificationQueue();
    // Clears the queue. No thread may wait on it any more.
    ~NotificationQueue();
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // Appends `n`, or hands it to the longest-waiting consumer.
    void Enqueue(AutoPtr<Notification> n);
    // As Enqueue, but a queued `n` goes before everything already queued.
    void EnqueueUrgent(AutoPtr<Notification> n);
    // The front notification, or null when empty; never waits. A result
    // carries one reference that the caller gives up with Release().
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
    // True when at least one consumer waits.
    bool HasIdleThreads() const;
    // Drops every queued notification; waiting consumers are not affected.
    void Clear();

    // The process-wide queue, created on first use and never freed.
    static NotificationQueue* Default();

private:
    void Enqueue(AutoPtr<Notification>& n, bool urgent);
    // Removes and returns the front notification; the lock is held.
    AutoPtr<Notification> DequeueOne();

    std::deque<AutoPtr<Notification> > m_queue;
    NotificationWaitList m_waiters;
    mutable Locker m_lock;
};

}  // namespace utils
}  // namespace libX
