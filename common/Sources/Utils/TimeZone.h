#pragma once

#include "common/Sources/Utils/TimeStamp.h"
#include "common/Sources/Utils/TimeZoneInfo.h"

#include <string>

namespace libX {
namespace utils {

// The process's local time zone as the TZ variable or the system's zone
// defines it. Offsets are seconds, positive east of UTC; daylight saving time
// always counts as 3600 seconds. Any thread. Dst, Tzd, NameZone and IsDst
// see TZ as last loaded (at start-up, by UtcOffset, by the name queries, or
// by the program's own tzset).
class TimeZone {
public:
    // Offset of standard time from UTC.
    static int UtcOffset();
    // 3600 while daylight saving time is in force, else 0.
    static int Dst();
    // Whether daylight saving time is in force at `ts`, taken at whole seconds.
    static bool IsDst(const TimeStamp& ts);
    // UtcOffset() + Dst(): the local time's offset from UTC now.
    static int Tzd();
    // The daylight-saving name while it is in force, else the standard name.
    static std::string NameZone();
    static std::string StandardName();
    static std::string DstName();

private:
    static TimeZoneInfo m_timezoneinfo;
};

}  // namespace utils
}  // namespace libX
