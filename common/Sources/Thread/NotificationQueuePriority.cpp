#include "Sources/Thread/NotificationQueuePriority.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Libraries/Utils/Singleton.h"

namespace libX {
namespace utils {

namespace {
Singleton<NotificationQueuePriority> g_defaultQueue;
}  // namespace

NotificationQueuePriority::NotificationQueuePriority() = default;

NotificationQueuePriority::~NotificationQueuePriority() { Clear(); }

void NotificationQueuePriority::Enqueue(AutoPtr<Notification> n, int priority) {
    LockGuard guard(m_lock);
    if (m_waitList.empty()) {
        // A multimap inserts after the entries with an equal key.
        m_queue.insert(std::make_pair(priority, n));
        return;
    }
    WaitInfo* waiter = m_waitList.front();
    m_waitList.pop_front();
    waiter->notification = n;
    waiter->event.Set();
}

AutoPtr<Notification> NotificationQueuePriority::DequeueOne() {
    AutoPtr<Notification> front;
    if (!m_queue.empty()) {
        front.Swap(m_queue.begin()->second);
        m_queue.erase(m_queue.begin());
    }
    return front;
}

Notification* NotificationQueuePriority::Dequeue() {
    LockGuard guard(m_lock);
    return DequeueOne().Duplicate();
}

Notification* NotificationQueuePriority::WaitDequeue() { return WaitDequeue(false, 0); }

Notification* NotificationQueuePriority::WaitDequeue(unsigned int ms) {
    return WaitDequeue(true, ms);
}

Notification* NotificationQueuePriority::WaitDequeue(bool timed, unsigned int ms) {
    std::unique_ptr<WaitInfo> info;
    {
        LockGuard guard(m_lock);
        AutoPtr<Notification> n = DequeueOne();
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
    LockGuard guard(m_lock);
    // A producer may have handed one over just after the time-out; it is
    // then no longer listed. Otherwise take the record out wherever it is.
    auto it = std::find(m_waitList.begin(), m_waitList.end(), info.get());
    if (it != m_waitList.end()) {
        m_waitList.erase(it);
    }
    return info->notification.Duplicate();
}

void NotificationQueuePriority::WakeUpAll() {
    LockGuard guard(m_lock);
    for (WaitInfo* waiter : m_waitList) {
        waiter->event.Set();
    }
    m_waitList.clear();
}

bool NotificationQueuePriority::Empty() const {
    LockGuard guard(m_lock);
    return m_queue.empty();
}

int NotificationQueuePriority::Size() const {
    LockGuard guard(m_lock);
    return static_cast<int>(m_queue.size());
}

void NotificationQueuePriority::Clear() {
    std::multimap<int, AutoPtr<Notification> > dropped;
    {
        LockGuard guard(m_lock);
        dropped.swap(m_queue);
    }
    // Released outside the lock: a notification's destructor is user code.
}

NotificationQueuePriority* NotificationQueuePriority::Default() {
    return g_defaultQueue.Instance();
}

}  // namespace utils
}  // namespace libX
