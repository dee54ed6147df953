#pragma once

namespace libX {
namespace utils {

// A signed duration in microseconds. Arithmetic wraps as 64-bit two's
// complement; the calendar-style parts truncate toward zero, so the parts of a
// negative span are negative or zero. Plain value, no locking.
class TimeSpan {
public:
    static constexpr long long DAYS = 86400000000LL;
    static constexpr long long HOURS = 3600000000LL;
    static constexpr long long MINUTES = 60000000LL;
    static constexpr long long SECONDS = 1000000LL;
    static constexpr long long MILLISECONDS = 1000LL;

    TimeSpan();
    TimeSpan(long long microSeconds);
    // No part is limited to its calendar range: TimeSpan(0, 30, 0, 0, 0) is 30 hours.
    TimeSpan(int days, int hours, int minutes, int seconds, int microSeconds);
    TimeSpan(const TimeSpan& other);
    ~TimeSpan();

    TimeSpan& operator=(const TimeSpan& other);
    void Swap(TimeSpan& other);
    // seconds * 1,000,000 + microSeconds.
    TimeSpan& Assign(long long seconds, long long microSeconds);

    bool operator==(const TimeSpan& other) const { return m_span == other.m_span; }
    bool operator!=(const TimeSpan& other) const { return m_span != other.m_span; }
    bool operator<(const TimeSpan& other) const { return m_span < other.m_span; }
    bool operator<=(const TimeSpan& other) const { return m_span <= other.m_span; }
    bool operator>(const TimeSpan& other) const { return m_span > other.m_span; }
    bool operator>=(const TimeSpan& other) const { return m_span >= other.m_span; }
    bool operator==(long long microSeconds) const { return m_span == microSeconds; }
    bool operator!=(long long microSeconds) const { return m_span != microSeconds; }
    bool operator<(long long microSeconds) const { return m_span < microSeconds; }
    bool operator<=(long long microSeconds) const { return m_span <= microSeconds; }
    bool operator>(long long microSeconds) const { return m_span > microSeconds; }
    bool operator>=(long long microSeconds) const { return m_span >= microSeconds; }

    TimeSpan operator+(const TimeSpan& other) const;
    TimeSpan operator-(const TimeSpan& other) const;
    TimeSpan& operator+=(const TimeSpan& other);
    TimeSpan& operator-=(const TimeSpan& other);
    TimeSpan operator+(long long microSeconds) const;
    TimeSpan operator-(long long microSeconds) const;
    TimeSpan& operator+=(long long microSeconds);
    TimeSpan& operator-=(long long microSeconds);

    long long Days() const;          // whole days
    long long Hours() const;         // hours within the day (-23..23)
    long long TotalHours() const;    // whole hours
    long long Minutes() const;       // minutes within the hour
    long long TotalMinutes() const;  // whole minutes
    long long Seconds() const;       // seconds within the minute
    long long TotalSeconds() const;  // whole seconds
    long long Milliseconds() const;  // milliseconds within the second
    // Whole milliseconds cut to 32 bits: spans of 2^31 ms (about 24.8 days)
    // or more wrap, unlike the other totals.
    long long TotalMilliSeconds() const;
    long long MicroSeconds() const;       // microseconds within the millisecond
    long long USeconds() const;           // microseconds within the second
    long long TotalMicroSeconds() const;  // the whole count

private:
    long long m_span;
};

}  // namespace utils
}  // namespace libX
