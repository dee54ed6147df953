#include "common/Sources/Utils/TimeStamp.h"

#include <cstdint>
#include <utility>

#include "common/Sources/Utils/WrapArithmetic.h"

#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/SystemClocks.h"

namespace libX {
namespace utils {

namespace {
// 100-ns intervals from 1582-10-15 to 1970-01-01.
const long long kUtcEpochOffset = 0x01B21DD213814000LL;


long long Now() {
    struct timespec now;
    if (ReadRealtimeClock(&now) != 0) {
        LIBX_THROW(Exception, "cann't get time of day");
    }
    return WrapAdd(WrapMul(now.tv_sec, 1000000), now.tv_nsec / 1000);
}
}  // namespace

TimeStamp::TimeStamp() : m_ts(Now()) {}

TimeStamp::TimeStamp(long long microSeconds) : m_ts(microSeconds) {}

TimeStamp::TimeStamp(const TimeStamp& other) : m_ts(other.m_ts) {}

TimeStamp::~TimeStamp() {}

TimeStamp& TimeStamp::operator=(const TimeStamp& other) {
    m_ts = other.m_ts;
    return *this;
}

TimeStamp& TimeStamp::operator=(long long microSeconds) {
    m_ts = microSeconds;
    return *this;
}

void TimeStamp::Swap(TimeStamp& other) { std::swap(m_ts, other.m_ts); }

void TimeStamp::Update() { m_ts = Now(); }

long long TimeStamp::operator-(const TimeStamp& other) const { return WrapSub(m_ts, other.m_ts); }

TimeStamp TimeStamp::operator+(long long microSeconds) const {
    return TimeStamp(WrapAdd(m_ts, microSeconds));
}
TimeStamp TimeStamp::operator-(long long microSeconds) const {
    return TimeStamp(WrapSub(m_ts, microSeconds));
}

TimeStamp& TimeStamp::operator+=(long long microSeconds) {
    m_ts = WrapAdd(m_ts, microSeconds);
    return *this;
}

TimeStamp& TimeStamp::operator-=(long long microSeconds) {
    m_ts = WrapSub(m_ts, microSeconds);
    return *this;
}

TimeStamp TimeStamp::operator+(const TimeSpan& span) const {
    return *this + span.TotalMicroSeconds();
}
TimeStamp TimeStamp::operator-(const TimeSpan& span) const {
    return *this - span.TotalMicroSeconds();
}
TimeStamp& TimeStamp::operator+=(const TimeSpan& span) { return *this += span.TotalMicroSeconds(); }
TimeStamp& TimeStamp::operator-=(const TimeSpan& span) { return *this -= span.TotalMicroSeconds(); }

long long TimeStamp::Elapsed() const { return WrapSub(Now(), m_ts); }

bool TimeStamp::IsElapsed(long long interval) const { return WrapSub(Now(), m_ts) >= interval; }

std::time_t TimeStamp::EpochTime() const { return static_cast<std::time_t>(m_ts / 1000000); }

long long TimeStamp::UtcTime() const { return WrapAdd(WrapMul(m_ts, 10), kUtcEpochOffset); }

TimeStamp TimeStamp::FromEpochTime(long seconds) {
    return TimeStamp(WrapMul(static_cast<long long>(seconds), 1000000));
}

TimeStamp TimeStamp::FromUtcTime(long long utc) {
    return TimeStamp(WrapSub(utc, kUtcEpochOffset) / 10);
}

long long TimeStamp::Resolution() { return 1000000; }

}  // namespace utils
}  // namespace libX
