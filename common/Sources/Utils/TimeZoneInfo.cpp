#include "common/Sources/Utils/TimeZoneInfo.h"

#include <ctime>

namespace libX {
namespace utils {

TimeZoneInfo::TimeZoneInfo() { tzset(); }

TimeZoneInfo::~TimeZoneInfo() = default;

int TimeZoneInfo::TimeZone() {
    LockGuard guard(m_locker);
    const std::time_t now = std::time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    // gmtime_r leaves tm_isdst 0, so mktime reads the UTC fields as local
    // standard time; the difference is the standard offset, whatever the season.
    const std::time_t asLocal = std::mktime(&utc);
    return static_cast<int>(now - asLocal);
}

std::string TimeZoneInfo::NameZone(bool dst) {
    LockGuard guard(m_locker);
    tzset();
    const char* name = tzname[dst ? 1 : 0];
    return name != nullptr ? std::string(name) : std::string();
}

}  // namespace utils
}  // namespace libX
