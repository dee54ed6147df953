#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

namespace libX {
namespace utils {

// The runtime's timed waits measure their time-outs on CLOCK_MONOTONIC, so a
// step of the system clock (NTP at boot, the date set by hand) neither
// stretches nor cuts a wait under way. A condition and the deadlines given to
// it must use the same clock; both are made here.

// Absolute deadline `ms` milliseconds after `now`, as the POSIX timed waits
// take it. `now.tv_usec` must lie below one second; no millisecond count
// overflows.
inline struct timespec Deadline(const struct timeval& now, unsigned int ms) {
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

// The deadline `ms` milliseconds after the current time of `clock`, read to
// the microsecond: CLOCK_MONOTONIC for waits on conditions made by
// InitMonotonicCondition, CLOCK_REALTIME for pthread_mutex_timedlock.
inline struct timespec DeadlineFromNow(clockid_t clock, unsigned int ms) {
    struct timespec current;
    clock_gettime(clock, &current);
    struct timeval now;
    now.tv_sec = current.tv_sec;
    now.tv_usec = static_cast<suseconds_t>(current.tv_nsec / 1000);
    return Deadline(now, ms);
}

// Initialises `cond` so that its timed waits take CLOCK_MONOTONIC deadlines.
// 0, or the error number of the failed call.
inline int InitMonotonicCondition(pthread_cond_t* cond) {
    pthread_condattr_t attributes;
    int error = pthread_condattr_init(&attributes);
    if (error != 0) {
        return error;
    }
    error = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    if (error == 0) {
        error = pthread_cond_init(cond, &attributes);
    }
    pthread_condattr_destroy(&attributes);
    return error;
}

}  // namespace utils
}  // namespace libX
