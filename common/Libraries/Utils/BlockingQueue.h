#pragma once

#include <pthread.h>

#include <cerrno>
#include <deque>

#include "common/Sources/Utils/Deadline.h"

namespace libX {
namespace utils {

namespace queue_detail {

// Holds a POSIX mutex for one scope, also when an element's copy throws.
class MutexHold {
public:
    explicit MutexHold(pthread_mutex_t& mutex) : m_mutex(mutex) { pthread_mutex_lock(&m_mutex); }
    ~MutexHold() { pthread_mutex_unlock(&m_mutex); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    pthread_mutex_t& m_mutex;
};

}  // namespace queue_detail

// Bounded first-in first-out queue of copies of T with room for N elements,
// for handing work between threads. Any number of producers and consumers on
// any threads. One mutex and one condition serve both directions; waiters are
// woken (broadcast) only when a push makes the queue non-empty or a pop makes
// room in a full queue. No thread may wait on the queue when it is destroyed.
template <typename T, unsigned int N>
class BlockingQueue {
public:
    BlockingQueue() {
        pthread_mutex_init(&m_mutex, nullptr);
        InitMonotonicCondition(&m_cond);
    }
    ~BlockingQueue() {
        pthread_cond_destroy(&m_cond);
        pthread_mutex_destroy(&m_mutex);
    }
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;

    // Appends a copy of `item`; blocks without limit while N elements are queued.
    void Push(const T& item) {
        queue_detail::MutexHold hold(m_mutex);
        while (m_queue.size() >= N) {
            pthread_cond_wait(&m_cond, &m_mutex);
        }
        const bool wasEmpty = m_queue.empty();
        m_queue.push_back(item);
        if (wasEmpty) {
            pthread_cond_broadcast(&m_cond);
        }
    }

    bool Empty() {
        queue_detail::MutexHold hold(m_mutex);
        return m_queue.empty();
    }

    // Takes the front element into `out` without waiting; false (and `out`
    // unchanged) when the queue is empty.
    bool TryPop(T& out) {
        queue_detail::MutexHold hold(m_mutex);
        return TakeFront(out);
    }

    // Takes the front element into `out`, waiting up to `timeout` milliseconds
    // (measured on the monotonic clock) for one; false when that time passes first.
    bool Pop(T& out, unsigned int timeout) {
        queue_detail::MutexHold hold(m_mutex);
        const struct timespec deadline = DeadlineFromNow(CLOCK_MONOTONIC, timeout);
        while (m_queue.empty()) {
            if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) == ETIMEDOUT) {
                return false;
            }
        }
        return TakeFront(out);
    }

private:
    // Caller holds the mutex.
    bool TakeFront(T& out) {
        if (m_queue.empty()) {
            return false;
        }
        const typename std::deque<T>::size_type before = m_queue.size();
        out = m_queue.front();
        m_queue.pop_front();
        if (before >= N) {
            pthread_cond_broadcast(&m_cond);
        }
        return true;
    }

    std::deque<T> m_queue;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
};

}  // namespace utils
}  // namespace libX
