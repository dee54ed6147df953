#pragma once

namespace libX {
namespace utils {

// An instant on the monotonic clock (CLOCK_MONOTONIC), in microseconds since
// an unspecified start: for measuring elapsed time that a step of the system
// clock must not change. Not a date; never shown or stored (TimeStamp is).
// Reading the clock throws Exception "cann't get monotonic time" when it
// fails. Plain value, no locking.
class MonotonicStamp {
public:
    MonotonicStamp();  // now; reads the clock

    // Sets the stamp to now; reads the clock.
    void Update();
    // Microseconds on the monotonic clock.
    long long Raw() const { return m_ts; }
    // Now minus the stamp, in microseconds; reads the clock.
    long long Elapsed() const;
    // True when at least `interval` microseconds have passed since the stamp;
    // reads the clock. A stamp in the future has not elapsed even for 0.
    bool IsElapsed(long long interval) const;

private:
    long long m_ts;
};

}  // namespace utils
}  // namespace libX
