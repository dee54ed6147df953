#include "common/Sources/Utils/MonotonicStamp.h"

#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/SystemClocks.h"
#include "common/Sources/Utils/WrapArithmetic.h"

namespace libX {
namespace utils {

namespace {
long long Now() {
    struct timespec now;
    if (ReadMonotonicClock(&now) != 0) {
        LIBX_THROW(Exception, "cann't get monotonic time");
    }
    return WrapAdd(WrapMul(now.tv_sec, 1000000), now.tv_nsec / 1000);
}
}  // namespace

MonotonicStamp::MonotonicStamp() : m_ts(Now()) {}

void MonotonicStamp::Update() { m_ts = Now(); }

long long MonotonicStamp::Elapsed() const { return WrapSub(Now(), m_ts); }

bool MonotonicStamp::IsElapsed(long long interval) const { return Elapsed() >= interval; }

}  // namespace utils
}  // namespace libX
