#include "tests/support/InterruptSignal.h"

#include <cstring>

namespace testsupport {

namespace {
void Ignore(int) {}
}  // namespace

InterruptSignal::InterruptSignal() : m_previous(), m_installed(false) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &Ignore;
    m_installed = sigaction(SIGUSR1, &action, &m_previous) == 0;
}

InterruptSignal::~InterruptSignal() {
    if (m_installed) {
        sigaction(SIGUSR1, &m_previous, nullptr);
    }
}

void InterruptSignal::Send(pthread_t thread) { pthread_kill(thread, SIGUSR1); }

}  // namespace testsupport
