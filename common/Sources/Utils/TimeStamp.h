#pragma once

#include <ctime>

#include "common/Sources/Utils/TimeSpan.h"

namespace libX {
namespace utils {

// An instant on the wall clock (CLOCK_REALTIME): signed microseconds since the
// Unix epoch. Reading the clock throws Exception "cann't get time of day"
// when the clock fails. Arithmetic wraps as 64-bit two's complement. Plain
// value, no locking.
class TimeStamp {
public:
    static constexpr long long TIMEVAL_MIN = -9223372036854775807LL - 1;
    static constexpr long long TIMEVAL_MAX = 9223372036854775807LL;

    TimeStamp();                        // now; reads the clock
    TimeStamp(long long microSeconds);  // that instant
    TimeStamp(const TimeStamp& other);
    ~TimeStamp();

    TimeStamp& operator=(const TimeStamp& other);
    TimeStamp& operator=(long long microSeconds);
    void Swap(TimeStamp& other);
    // Sets the stamp to now; reads the clock.
    void Update();

    bool operator==(const TimeStamp& other) const { return m_ts == other.m_ts; }
    bool operator!=(const TimeStamp& other) const { return m_ts != other.m_ts; }
    bool operator<(const TimeStamp& other) const { return m_ts < other.m_ts; }
    bool operator<=(const TimeStamp& other) const { return m_ts <= other.m_ts; }
    bool operator>(const TimeStamp& other) const { return m_ts > other.m_ts; }
    bool operator>=(const TimeStamp& other) const { return m_ts >= other.m_ts; }

    // Difference in microseconds.
    long long operator-(const TimeStamp& other) const;
    TimeStamp operator+(long long microSeconds) const;
    TimeStamp operator-(long long microSeconds) const;
    TimeStamp& operator+=(long long microSeconds);
    TimeStamp& operator-=(long long microSeconds);
    TimeStamp operator+(const TimeSpan& span) const;
    TimeStamp operator-(const TimeSpan& span) const;
    TimeStamp& operator+=(const TimeSpan& span);
    TimeStamp& operator-=(const TimeSpan& span);

    // Microseconds since the epoch.
    long long Raw() const { return m_ts; }
    // Now minus the stamp, in microseconds; reads the clock.
    long long Elapsed() const;
    // True when at least `interval` microseconds have passed since the stamp;
    // reads the clock. A stamp in the future has not elapsed even for 0.
    bool IsElapsed(long long interval) const;
    // Whole seconds since the epoch.
    std::time_t EpochTime() const;
    // 100-nanosecond intervals since 1582-10-15 00:00:00 (the RFC 4122 time base).
    long long UtcTime() const;

    // The stamp of a whole second since the epoch.
    static TimeStamp FromEpochTime(long seconds);
    // Inverse of UtcTime (to the microsecond).
    static TimeStamp FromUtcTime(long long utc);
    // Units per second: 1000000.
    static long long Resolution();

private:
    long long m_ts;
};

}  // namespace utils
}  // namespace libX
