#include "Sources/Thread/NotificationQueue.h"

#include <algorithm>
#include <memory>

#include "Libraries/Utils/Singleton.h"

namespace libX {
namespace utils {

namespace {
Singleton<NotificationQueue> g_defaultQueue;
}  // namespace

NotificationQueue::NotificationQueue() = default;

NotificationQueue::~NotificationQueue() { Clear(); }

void NotificationQueue::Enqueue(AutoPtr<Notification> n) { Enqueue(n, false); }

void NotificationQueue::EnqueueUrgent(AutoPtr<Notification> n) { Enqueue(n, true); }

void NotificationQueue::Enqueue(AutoPtr<Notification>& n, bool urgent) {
    LockGuard guard(m_lock);
    if (m_waitList.empty()) {
        if (urgent) {
            m_queue.push_front(n);
        } else {
            m_queue.push_back(n);
        }
        return;
    }
    WaitInfo* waiter = m_waitList.front();
    m_waitList.pop_front();
    waiter->notification = n;
    waiter->event.Set();
}

AutoPtr<Notification> NotificationQueue::DequeueOne() {
    AutoPtr<Notification> front;
    if (!m_queue.empty()) {
        front.Swap(m_queue.front());
        m_queue.pop_front();
    }
    return front;
}

Notification* NotificationQueue::Dequeue() {
    LockGuard guard(m_lock);
    return DequeueOne().Duplicate();
}

Notification* NotificationQueue::WaitDequeue() { return WaitDequeue(false, 0); }

Notification* NotificationQueue::WaitDequeue(unsigned int ms) { return WaitDequeue(true, ms); }

Notification* NotificationQueue::WaitDequeue(bool timed, unsigned int ms) {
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

void NotificationQueue::WakeUpAll() {
    LockGuard guard(m_lock);
    for (WaitInfo* waiter : m_waitList) {
        waiter->event.Set();
    }
    m_waitList.clear();
}

bool NotificationQueue::Empty() const {
    LockGuard guard(m_lock);
    return m_queue.empty();
}

int NotificationQueue::Size() const {
    LockGuard guard(m_lock);
    return static_cast<int>(m_queue.size());
}

bool NotificationQueue::HasIdleThreads() const {
    LockGuard guard(m_lock);
    return !m_waitList.empty();
}

void NotificationQueue::Clear() {
    std::deque<AutoPtr<Notification> > dropped;
    {
        LockGuard guard(m_lock);
        dropped.swap(m_queue);
    }
    // Released outside the lock: a notification's destructor is user code.
}

NotificationQueue* NotificationQueue::Default() { return g_defaultQueue.Instance(); }

}  // namespace utils
}  // namespace libX
