#pragma once

#include <time.h>

namespace libX {
namespace utils {

// Where the runtime reads its two clocks: the wall clock (CLOCK_REALTIME) for
// instants that are shown or stored (TimeStamp), the monotonic clock
// (CLOCK_MONOTONIC) for elapsed time (MonotonicStamp). The readers are
// replaceable so tests can drive time; the product always uses clock_gettime.
// Kernel-timed waits read CLOCK_MONOTONIC directly (see Deadline.h), since the
// kernel measures them against the real clock.

// Same contract as clock_gettime: 0 on success, -1 with errno set on failure.
typedef int (*ClockReader)(struct timespec* now);

// Reads the wall clock through the installed reader. Any thread.
int ReadRealtimeClock(struct timespec* now);
// Reads the monotonic clock through the installed reader. Any thread.
int ReadMonotonicClock(struct timespec* now);

// Install `reader` (null restores the system clock) and return the previous
// one. Any thread; meant for test set-up, not for switching under load.
ClockReader SetRealtimeClockReader(ClockReader reader);
ClockReader SetMonotonicClockReader(ClockReader reader);

}  // namespace utils
}  // namespace libX
