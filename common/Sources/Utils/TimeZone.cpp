#include "common/Sources/Utils/TimeZone.h"

#include "common/Sources/Utils/Exception.h"

#include <ctime>

namespace libX {
namespace utils {

TimeZoneInfo TimeZone::m_timezoneinfo;

namespace {

// tm_isdst of now as local time, or -1 when it cannot be broken down.
int DstFlagNow() {
    const std::time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) {
        return -1;
    }
    return local.tm_isdst;
}

}  // namespace

int TimeZone::UtcOffset() { return m_timezoneinfo.TimeZone(); }

int TimeZone::Dst() {
    const int flag = DstFlagNow();
    if (flag < 0) {
        LIBX_THROW(Exception, "cann't get local time DST offset");
    }
    return flag == 1 ? 3600 : 0;
}

bool TimeZone::IsDst(const TimeStamp& ts) {
    const std::time_t seconds = ts.EpochTime();
    struct tm local;
    if (localtime_r(&seconds, &local) == nullptr) {
        LIBX_THROW(Exception, "cann't get lcal time DST flag");
    }
    return local.tm_isdst > 0;
}

int TimeZone::Tzd() { return UtcOffset() + Dst(); }

std::string TimeZone::NameZone() {
    const int flag = DstFlagNow();
    if (flag < 0) {
        LIBX_THROW(Exception, "cann't get local time DST offset");
    }
    return flag == 1 ? DstName() : StandardName();
}

std::string TimeZone::StandardName() { return m_timezoneinfo.NameZone(false); }
std::string TimeZone::DstName() { return m_timezoneinfo.NameZone(true); }

}  // namespace utils
}  // namespace libX
