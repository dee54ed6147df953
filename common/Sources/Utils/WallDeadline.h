#pragma once

#include <sys/time.h>
#include <time.h>

namespace libX {
namespace utils {

// Absolute wall-clock deadline `ms` milliseconds after `now`, as the POSIX
// timed waits take it (realtime clock, so a clock change moves a wait under
// way). `now.tv_usec` must lie below one second; no millisecond count overflows.
inline struct timespec WallDeadline(const struct timeval& now, unsigned int ms) {
    long long seconds = static_cast<long long>(now.tv_sec) + ms / 1000;
    long long micros =
        static_cast<long long>(now.tv_usec) + static_cast<long long>(ms % 1000) * 1000;
    if (micros >= 1000000) {
        micros -= 1000000;
        ++seconds;
    }
    struct timespec deadline;
    deadline.tv_sec = static_cast<time_t>(seconds);
    deadline.tv_nsec = static_cast<long>(micros * 1000);
    return deadline;
}

// The deadline `ms` milliseconds after the current wall-clock time.
inline struct timespec WallDeadlineFromNow(unsigned int ms) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return WallDeadline(now, ms);
}

}  // namespace utils
}  // namespace libX
