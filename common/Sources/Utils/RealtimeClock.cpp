#include "common/Sources/Utils/RealtimeClock.h"

#include <atomic>

namespace libX {
namespace utils {

namespace {
int SystemRealtimeClock(struct timespec* now) { return clock_gettime(CLOCK_REALTIME, now); }

// Constant-initialised, so stamps taken by static constructors see the system clock.
std::atomic<RealtimeClockReader> g_reader{&SystemRealtimeClock};
}  // namespace

int ReadRealtimeClock(struct timespec* now) { return g_reader.load()(now); }

RealtimeClockReader SetRealtimeClockReader(RealtimeClockReader reader) {
    return g_reader.exchange(reader != nullptr ? reader : &SystemRealtimeClock);
}

}  // namespace utils
}  // namespace libX
