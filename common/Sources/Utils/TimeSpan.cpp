#include "common/Sources/Utils/TimeSpan.h"

#include <cstdint>
#include <utility>

#include "common/Sources/Utils/WrapArithmetic.h"

namespace libX {
namespace utils {

TimeSpan::TimeSpan() : m_span(0) {}

TimeSpan::TimeSpan(long long microSeconds) : m_span(microSeconds) {}

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int microSeconds)
    : m_span(WrapAdd(WrapAdd(WrapAdd(WrapAdd(WrapMul(days, DAYS), WrapMul(hours, HOURS)),
                                     WrapMul(minutes, MINUTES)),
                             WrapMul(seconds, SECONDS)),
                     microSeconds)) {}

TimeSpan::TimeSpan(const TimeSpan& other) : m_span(other.m_span) {}

TimeSpan::~TimeSpan() {}

TimeSpan& TimeSpan::operator=(const TimeSpan& other) {
    m_span = other.m_span;
    return *this;
}

void TimeSpan::Swap(TimeSpan& other) { std::swap(m_span, other.m_span); }

TimeSpan& TimeSpan::Assign(long long seconds, long long microSeconds) {
    m_span = WrapAdd(WrapMul(seconds, SECONDS), microSeconds);
    return *this;
}

TimeSpan TimeSpan::operator+(const TimeSpan& other) const {
    return TimeSpan(WrapAdd(m_span, other.m_span));
}
TimeSpan TimeSpan::operator-(const TimeSpan& other) const {
    return TimeSpan(WrapSub(m_span, other.m_span));
}

TimeSpan& TimeSpan::operator+=(const TimeSpan& other) {
    m_span = WrapAdd(m_span, other.m_span);
    return *this;
}

TimeSpan& TimeSpan::operator-=(const TimeSpan& other) {
    m_span = WrapSub(m_span, other.m_span);
    return *this;
}

TimeSpan TimeSpan::operator+(long long microSeconds) const {
    return TimeSpan(WrapAdd(m_span, microSeconds));
}
TimeSpan TimeSpan::operator-(long long microSeconds) const {
    return TimeSpan(WrapSub(m_span, microSeconds));
}

TimeSpan& TimeSpan::operator+=(long long microSeconds) {
    m_span = WrapAdd(m_span, microSeconds);
    return *this;
}

TimeSpan& TimeSpan::operator-=(long long microSeconds) {
    m_span = WrapSub(m_span, microSeconds);
    return *this;
}

long long TimeSpan::Days() const { return m_span / DAYS; }
long long TimeSpan::Hours() const { return (m_span / HOURS) % 24; }
long long TimeSpan::TotalHours() const { return m_span / HOURS; }
long long TimeSpan::Minutes() const { return (m_span / MINUTES) % 60; }
long long TimeSpan::TotalMinutes() const { return m_span / MINUTES; }
long long TimeSpan::Seconds() const { return (m_span / SECONDS) % 60; }
long long TimeSpan::TotalSeconds() const { return m_span / SECONDS; }
long long TimeSpan::Milliseconds() const { return (m_span / MILLISECONDS) % 1000; }

long long TimeSpan::TotalMilliSeconds() const {
    // The 32-bit cut is part of the contract; done through unsigned so the
    // wrap is well defined.
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(m_span / MILLISECONDS)));
}

long long TimeSpan::MicroSeconds() const { return m_span % 1000; }
long long TimeSpan::USeconds() const { return m_span % 1000000; }
long long TimeSpan::TotalMicroSeconds() const { return m_span; }

}  // namespace utils
}  // namespace libX
