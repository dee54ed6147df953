#include "common/Sources/Thread/NotificationQueue.h"

#include "common/Libraries/Utils/Singleton.h"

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
    if (m_waiters.HandOver(n)) {
        return;
    }
    if (urgent) {
        m_queue.push_front(n);
    } else {
        m_queue.push_back(n);
    }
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

Notification* NotificationQueue::WaitDequeue() {
    return m_waiters.WaitDequeue(
        m_lock, [this] { return DequeueOne(); }, false, 0);
}

Notification* NotificationQueue::WaitDequeue(unsigned int ms) {
    return m_waiters.WaitDequeue(
        m_lock, [this] { return DequeueOne(); }, true, ms);
}

void NotificationQueue::WakeUpAll() {
    LockGuard guard(m_lock);
    m_waiters.WakeUpAll();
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
    return !m_waiters.Empty();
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
