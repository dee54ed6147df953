/* Preloaded (LD_PRELOAD) into a process under test: what the process reads
 * from the realtime clock, through gettimeofday and clock_gettime, is moved
 * by an offset, while CLOCK_MONOTONIC and the kernel's own measure of timed
 * waits stay as they are. That is a stepped system clock as this process
 * sees it, without touching the machine's clock.
 *
 * The offset, whole seconds with a sign, is read from the file named by
 * CLOCKSHIFT_FILE on every call, so a test can change it while the process
 * runs; no variable or no file means no offset. time() and the C library's
 * internal clock reads are not moved. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

typedef int (*ClockGettime)(clockid_t, struct timespec*);

static ClockGettime RealClockGettime(void) {
    static ClockGettime real;
    ClockGettime found = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
    if (found == NULL) {
        found = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
        __atomic_store_n(&real, found, __ATOMIC_RELEASE);
    }
    return found;
}

static long long OffsetSeconds(void) {
    const char* path = getenv("CLOCKSHIFT_FILE");
    if (path == NULL) {
        return 0;
    }
    /* Callers do not expect a clock read to change errno. */
    const int saved = errno;
    long long offset = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[32];
        const ssize_t n = read(fd, text, sizeof(text) - 1);
        if (n > 0) {
            text[n] = '\0';
            offset = strtoll(text, NULL, 10);
        }
        close(fd);
    }
    errno = saved;
    return offset;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    const int result = RealClockGettime()(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        now->tv_sec += (time_t)OffsetSeconds();
    }
    return result;
}

int gettimeofday(struct timeval* restrict now, void* restrict zone) {
    struct timespec current;
    if (clock_gettime(CLOCK_REALTIME, &current) != 0) {
        return -1;
    }
    now->tv_sec = current.tv_sec;
    now->tv_usec = (suseconds_t)(current.tv_nsec / 1000);
    if (zone != NULL) {
        memset(zone, 0, sizeof(struct timezone));
    }
    return 0;
}
