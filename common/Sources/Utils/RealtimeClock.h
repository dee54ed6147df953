#pragma once

#include <time.h>

namespace libX {
namespace utils {

// Where TimeStamp reads the wall clock. The reader is replaceable so tests can
// drive time; the product always uses clock_gettime(CLOCK_REALTIME).

// Same contract as clock_gettime: 0 on success, -1 with errno set on failure.
typedef int (*RealtimeClockReader)(struct timespec* now);

// Reads the wall clock through the installed reader. Any thread.
int ReadRealtimeClock(struct timespec* now);

// Installs `reader` (null restores the system clock) and returns the previous
// one. Any thread; meant for test set-up, not for switching under load.
RealtimeClockReader SetRealtimeClockReader(RealtimeClockReader reader);

}  // namespace utils
}  // namespace libX
