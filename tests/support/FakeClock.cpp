#include "tests/support/FakeClock.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "common/Sources/Utils/SystemClocks.h"

namespace testsupport {

namespace {
// The reader is a plain function, so its state is file-wide.
std::atomic<long long> g_now{0};
std::atomic<bool> g_failing{false};
std::atomic<bool> g_installed{false};
libX::utils::ClockReader g_previousRealtime = nullptr;
libX::utils::ClockReader g_previousMonotonic = nullptr;

int FakeReader(struct timespec* now) {
    if (g_failing.load()) {
        errno = EINVAL;
        return -1;
    }
    const long long micros = g_now.load();
    // Floor division so instants before the epoch stay consistent.
    long long seconds = micros / 1000000;
    long long rest = micros % 1000000;
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    now->tv_sec = static_cast<time_t>(seconds);
    now->tv_nsec = static_cast<long>(rest * 1000);
    return 0;
}
}  // namespace

FakeClock::FakeClock(long long startMicros) {
    if (g_installed.exchange(true)) {
        std::abort();  // two fakes at once would fight over one clock
    }
    g_now.store(startMicros);
    g_failing.store(false);
    g_previousRealtime = libX::utils::SetRealtimeClockReader(&FakeReader);
    g_previousMonotonic = libX::utils::SetMonotonicClockReader(&FakeReader);
}

FakeClock::~FakeClock() {
    libX::utils::SetMonotonicClockReader(g_previousMonotonic);
    libX::utils::SetRealtimeClockReader(g_previousRealtime);
    g_failing.store(false);
    g_installed.store(false);
}

long long FakeClock::Now() const { return g_now.load(); }
void FakeClock::Set(long long micros) { g_now.store(micros); }
void FakeClock::AdvanceMicros(long long micros) { g_now.fetch_add(micros); }
void FakeClock::SetFailing(bool failing) { g_failing.store(failing); }

}  // namespace testsupport
