#pragma once

namespace testsupport {

// Replaces both clocks of the runtime's seam (the wall clock of TimeStamp and
// the monotonic clock of MonotonicStamp, so tick timers too) with one fake
// time for the lifetime of the object, so tests drive time instead of
// sleeping. Kernel-timed waits keep the real clock. One at a time; any thread
// may read the clock while a test moves it.
class FakeClock {
public:
    // Starts at `startMicros` microseconds since the epoch.
    explicit FakeClock(long long startMicros = 1700000000000000LL);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    long long Now() const;
    void Set(long long micros);
    void AdvanceMicros(long long micros);
    void AdvanceMillis(long long millis) { AdvanceMicros(millis * 1000); }
    // While failing, every read answers -1 with errno EINVAL.
    void SetFailing(bool failing);
};

}  // namespace testsupport
