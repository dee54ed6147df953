#include "common/Sources/Thread/NotificationQueuePriority.h"

#include <utility>

#include "common/Libraries/Utils/Singleton.h"

namespace libX {
namespace utils {

namespace {
Singleton<NotificationQueuePriority> g_defaultQueue;
}  // namespace

NotificationQueuePriority::NotificationQueuePriority() = default;

NotificationQueuePriority::~NotificationQueuePriority() { Clear(); }

void NotificationQueuePriority::Enqueue(AutoPtr<Notification> n, int priority) {
    LockGuard guard(m_lock);
    if (m_waiters.HandOver(n)) {
        return;
    }
    // A multimap inserts after the entries with an equal key.
    m_queue.insert(std::make_pair(priority, n));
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

Notification* NotificationQueuePriority::WaitDequeue() {
    return m_waiters.WaitDequeue(
        m_lock, [this] { return DequeueOne(); }, false, 0);
}

Notification* NotificationQueuePriority::WaitDequeue(unsigned int ms) {
    return m_waiters.WaitDequeue(
        m_lock, [this] { return DequeueOne(); }, true, ms);
}

void NotificationQueuePriority::WakeUpAll() {
    LockGuard guard(m_lock);
    m_waiters.WakeUpAll();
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
