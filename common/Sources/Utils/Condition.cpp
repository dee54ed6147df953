#include "common/Sources/Utils/Condition.h"

#include <algorithm>

#include "common/Sources/Utils/Waiter.h"

namespace libX {
namespace utils {

Condition::Condition() = default;
Condition::~Condition() = default;

void Condition::EnQueue(Waiter& waiter) {
    LockGuard guard(m_lock);
    m_waiters.push_back(&waiter);
}

void Condition::DeQueue(Waiter& waiter) {
    LockGuard guard(m_lock);
    auto it = std::find(m_waiters.begin(), m_waiters.end(), &waiter);
    if (it != m_waiters.end()) {
        m_waiters.erase(it);
    }
}

// Set only takes the event's own mutex, so holding the list's lock here
// cannot deadlock with a waiter.
void Condition::Signal() {
    LockGuard guard(m_lock);
    if (!m_waiters.empty()) {
        m_waiters.front()->Set();
        m_waiters.pop_front();
    }
}

void Condition::BroadCast() {
    LockGuard guard(m_lock);
    for (Waiter* waiter : m_waiters) {
        waiter->Set();
    }
    m_waiters.clear();
}

}  // namespace utils
}  // namespace libX
