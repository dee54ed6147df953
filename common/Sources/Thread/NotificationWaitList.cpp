#include "common/Sources/Thread/NotificationWaitList.h"

#include <algorithm>
#include <memory>

#include "common/Sources/Utils/Waiter.h"

namespace libX {
namespace utils {

// One per waiting consumer, made and freed by that consumer.
struct NotificationWaitList::WaitInfo {
    WaitInfo() : event(true) {}
    AutoPtr<Notification> notification;
    Waiter event;
};

NotificationWaitList::NotificationWaitList() = default;
NotificationWaitList::~NotificationWaitList() = default;

bool NotificationWaitList::HandOver(AutoPtr<Notification>& n) {
    if (m_waitList.empty()) {
        return false;
    }
    WaitInfo* waiter = m_waitList.front();
    m_waitList.pop_front();
    waiter->notification = n;
    waiter->event.Set();
    return true;
}

void NotificationWaitList::WakeUpAll() {
    for (WaitInfo* waiter : m_waitList) {
        waiter->event.Set();
    }
    m_waitList.clear();
}

bool NotificationWaitList::Empty() const { return m_waitList.empty(); }

Notification* NotificationWaitList::WaitDequeue(
    Locker& lock, const std::function<AutoPtr<Notification>()>& dequeueOne, bool timed,
    unsigned int ms) {
    std::unique_ptr<WaitInfo> info;
    {
        LockGuard guard(lock);
        AutoPtr<Notification> n = dequeueOne();
        if (n) {
            return n.Duplicate();
        }
        info.reset(new WaitInfo());
        m_waitList.push_back(info.get());
    }
    if (timed ? info->event.Wait(ms) : info->event.Wait()) {
        // Set by a producer (notification stored) or WakeUpAll (none), both
        // of which took the record off the list.
        return info->notification.Duplicate();
    }
    LockGuard guard(lock);
    // A producer may have handed one over just after the time-out; it is
    // then no longer listed. Otherwise take the record out wherever it is.
    auto it = std::find(m_waitList.begin(), m_waitList.end(), info.get());
    if (it != m_waitList.end()) {
        m_waitList.erase(it);
    }
    return info->notification.Duplicate();
}

}  // namespace utils
}  // namespace libX
