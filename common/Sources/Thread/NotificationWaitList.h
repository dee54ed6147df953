#pragma once

#include <deque>
#include <functional>

#include "common/Libraries/Utils/AutoPtr.h"
#include "common/Sources/Thread/Notification.h"
#include "common/Sources/Utils/Locker.h"

namespace libX {
namespace utils {

// The consumers waiting on a notification queue, longest-waiting first, and
// the hand-over between them and the producers. It has no lock of its own:
// the owning queue's lock guards it together with the queue's contents.
class NotificationWaitList {
public:
    NotificationWaitList();
    ~NotificationWaitList();
    NotificationWaitList(const NotificationWaitList&) = delete;
    NotificationWaitList& operator=(const NotificationWaitList&) = delete;

    // Gives `n` to the longest-waiting consumer and wakes it; false (and `n`
    // untouched) when none waits. The queue's lock is held.
    bool HandOver(AutoPtr<Notification>& n);
    // Wakes every waiting consumer without a notification. The lock is held.
    void WakeUpAll();
    // True when no consumer waits. The lock is held.
    bool Empty() const;

    // A consumer's dequeue: takes `lock`, returns what `dequeueOne` (called
    // with the lock held) yields, or else waits without the lock, for ever or
    // at most `ms` milliseconds when `timed`. Null on time-out or after
    // WakeUpAll. Called without the lock; the result carries one reference.
    Notification* WaitDequeue(Locker& lock,
                              const std::function<AutoPtr<Notification>()>& dequeueOne, bool timed,
                              unsigned int ms);

private:
    struct WaitInfo;

    std::deque<WaitInfo*> m_waitList;
};

}  // namespace utils
}  // namespace libX
