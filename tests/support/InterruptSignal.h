#pragma once

#include <pthread.h>
#include <signal.h>

namespace testsupport {

// While it lives, SIGUSR1 runs a handler that does nothing, installed without
// SA_RESTART, so a blocking call (nanosleep, ...) of a thread it is sent to
// fails with EINTR. The previous handling comes back when it is destroyed.
// Main thread only.
class InterruptSignal {
public:
    InterruptSignal();
    ~InterruptSignal();
    InterruptSignal(const InterruptSignal&) = delete;
    InterruptSignal& operator=(const InterruptSignal&) = delete;

    // False when the handler could not be installed.
    bool Installed() const { return m_installed; }
    // Interrupts `thread` once.
    static void Send(pthread_t thread);

private:
    struct sigaction m_previous;
    bool m_installed;
};

}  // namespace testsupport
