#include "common/Sources/Utils/WaiterImpl_POSIX.h"

#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/Deadline.h"

namespace libX {
namespace utils {

namespace {
// A thread cancelled inside a condition wait leaves it with the mutex held;
// unwinding through this releases it, so the event stays usable (the end of
// a cancelled thread object sets its own wake-up event).
class MutexRelease {
public:
    explicit MutexRelease(pthread_mutex_t* mutex) : m_mutex(mutex) {}
    ~MutexRelease() { pthread_mutex_unlock(m_mutex); }
    MutexRelease(const MutexRelease&) = delete;
    MutexRelease& operator=(const MutexRelease&) = delete;

private:
    pthread_mutex_t* m_mutex;
};
}  // namespace

WaiterImpl::WaiterImpl(bool autoReset) : m_autoReset(autoReset), m_signalled(false) {
    // An event without a working mutex or condition would fail every wait
    // silently; refuse to build one instead.
    int error = pthread_mutex_init(&m_mutex, nullptr);
    if (error != 0) {
        LIBX_THROW(Exception, "cann't create waiter mutex (%d)", error);
    }
    error = InitMonotonicCondition(&m_cond);
    if (error != 0) {
        pthread_mutex_destroy(&m_mutex);
        LIBX_THROW(Exception, "cann't create waiter condition (%d)", error);
    }
}

WaiterImpl::~WaiterImpl() {
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

bool WaiterImpl::Set() {
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    // Broadcast, not signal: each waiter re-checks the flag, and with
    // auto-reset only the first to get the mutex takes it.
    const bool woken = pthread_cond_broadcast(&m_cond) == 0;
    pthread_mutex_unlock(&m_mutex);
    return woken;
}

void WaiterImpl::Reset() {
    pthread_mutex_lock(&m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

bool WaiterImpl::Wait() {
    if (pthread_mutex_lock(&m_mutex) != 0) {
        return false;
    }
    MutexRelease release(&m_mutex);
    while (!m_signalled) {
        if (pthread_cond_wait(&m_cond, &m_mutex) != 0) {
            return false;
        }
    }
    if (m_autoReset) {
        m_signalled = false;
    }
    return true;
}

bool WaiterImpl::Wait(unsigned int ms) {
    if (pthread_mutex_lock(&m_mutex) != 0) {
        return false;
    }
    MutexRelease release(&m_mutex);
    const timespec deadline = DeadlineFromNow(CLOCK_MONOTONIC, ms);
    while (!m_signalled) {
        if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) != 0) {
            return false;
        }
    }
    if (m_autoReset) {
        m_signalled = false;
    }
    return true;
}

}  // namespace utils
}  // namespace libX
