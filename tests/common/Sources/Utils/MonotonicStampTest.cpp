#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>

#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/MonotonicStamp.h"
#include "tests/support/FakeClock.h"

using libX::utils::MonotonicStamp;
using testsupport::FakeClock;

namespace {

long long MonotonicNowMicros() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

TEST(MonotonicStampTest, DefaultIsNowOnTheMonotonicClock) {
    const long long before = MonotonicNowMicros();
    const MonotonicStamp stamp;
    const long long after = MonotonicNowMicros();
    EXPECT_GE(stamp.Raw(), before);
    EXPECT_LE(stamp.Raw(), after);
}

TEST(MonotonicStampTest, ElapsedFollowsTheClock) {
    FakeClock clock(5000000);
    MonotonicStamp start;
    const struct {
        long long advance;
        long long interval;
        bool elapsed;
    } kSteps[] = {
        {0, 0, true},  // a stamp of now has elapsed for 0
        {0, 1, false},
        {999, 1000, false},                  // 999 us after the stamp
        {1, 1000, true},                     // exactly the interval
        {5000000000LL, 5000001000LL, true},  // periods past 71.6 minutes
    };
    for (const auto& s : kSteps) {
        clock.AdvanceMicros(s.advance);
        SCOPED_TRACE(clock.Now() - start.Raw());
        EXPECT_EQ(start.IsElapsed(s.interval), s.elapsed) << "interval " << s.interval;
        EXPECT_EQ(start.Elapsed(), clock.Now() - start.Raw());
    }
    start.Update();
    EXPECT_EQ(start.Raw(), clock.Now());
}

TEST(MonotonicStampTest, ClockFailureThrows) {
    FakeClock clock;
    MonotonicStamp stamp;
    clock.SetFailing(true);
    try {
        MonotonicStamp now;
        ADD_FAILURE() << "no exception";
    } catch (const libX::utils::Exception& e) {
        EXPECT_THAT(e.what(), ::testing::MatchesRegex(
                                  "\\[exception\\] cann't get monotonic time thread "
                                  "\\[-?[0-9]+\\] at \\[MonotonicStamp.cpp\\] line \\[[0-9]+\\]"));
    }
    EXPECT_THROW(stamp.Elapsed(), libX::utils::Exception);
    EXPECT_THROW(stamp.IsElapsed(0), libX::utils::Exception);
}

}  // namespace
