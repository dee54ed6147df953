#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include "common/Sources/Utils/Core.h"

namespace libX {
namespace utils {

// State of one Waiter: the signalled flag under a POSIX mutex, and a
// condition (monotonic clock) that Set broadcasts. Any thread.
class WaiterImpl : public CoreImpl {
public:
    // Throws libX::utils::Exception when the mutex or condition cannot be made.
    explicit WaiterImpl(bool autoReset);
    ~WaiterImpl() override;

    // Sets the flag and wakes every waiter; false when the broadcast failed.
    bool Set();
    void Reset();
    // True when the flag was seen set (cleared again when auto-reset).
    bool Wait();
    // As Wait, but gives up at now + `ms` milliseconds on the monotonic clock.
    bool Wait(unsigned int ms);

private:
    bool m_autoReset;
    bool m_signalled;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
};

}  // namespace utils
}  // namespace libX
