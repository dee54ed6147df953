#pragma once

#include "common/Sources/Utils/Locker.h"

#include <string>

namespace libX {
namespace utils {

// Serialises the calls that touch the C library's shared time-zone state
// (tzset, mktime, tzname). Any thread.
class TimeZoneInfo {
public:
    // Loads the time-zone settings (TZ or the system's zone).
    TimeZoneInfo();
    virtual ~TimeZoneInfo();
    TimeZoneInfo(const TimeZoneInfo&) = delete;
    TimeZoneInfo& operator=(const TimeZoneInfo&) = delete;

    // Offset of standard time from UTC in seconds, positive east of UTC.
    int TimeZone();
    // Reloads the settings; the daylight-saving name when `dst`, else the
    // standard name; empty when the zone has none.
    std::string NameZone(bool dst);

private:
    Locker m_locker;
};

}  // namespace utils
}  // namespace libX
