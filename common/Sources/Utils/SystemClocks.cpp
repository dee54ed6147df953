#include "common/Sources/Utils/SystemClocks.h"

#include <atomic>

namespace libX {
namespace utils {

namespace {
int SystemRealtimeClock(struct timespec* now) { return clock_gettime(CLOCK_REALTIME, now); }
int SystemMonotonicClock(struct timespec* now) { return clock_gettime(CLOCK_MONOTONIC, now); }

// Constant-initialised, so stamps taken by static constructors see the system clocks.
std::atomic<ClockReader> g_realtime{&SystemRealtimeClock};
std::atomic<ClockReader> g_monotonic{&SystemMonotonicClock};
}  // namespace

int ReadRealtimeClock(struct timespec* now) { return g_realtime.load()(now); }
int ReadMonotonicClock(struct timespec* now) { return g_monotonic.load()(now); }

ClockReader SetRealtimeClockReader(ClockReader reader) {
    return g_realtime.exchange(reader != nullptr ? reader : &SystemRealtimeClock);
}

ClockReader SetMonotonicClockReader(ClockReader reader) {
    return g_monotonic.exchange(reader != nullptr ? reader : &SystemMonotonicClock);
}

}  // namespace utils
}  // namespace libX
