#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>

#include <climits>

#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/TimeStamp.h"
#include "tests/support/FakeClock.h"

using libX::utils::TimeSpan;
using libX::utils::TimeStamp;
using testsupport::FakeClock;

namespace {

const long long kUtcOffset = 122192928000000000LL;

long long SystemNowMicros() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

TEST(TimeStampTest, DefaultIsNowOnTheRealtimeClock) {
    const long long before = SystemNowMicros();
    const TimeStamp ts;
    const long long after = SystemNowMicros();
    EXPECT_GE(ts.Raw(), before);
    EXPECT_LE(ts.Raw(), after);

    TimeStamp old(0);
    old.Update();
    EXPECT_GE(old.Raw(), ts.Raw());
}

TEST(TimeStampTest, UtcConversions) {
    const struct {
        const char* name;
        long long stamp;
        long long utc;
    } kCases[] = {
        {"epoch", 0, kUtcOffset},
        {"one microsecond", 1, kUtcOffset + 10},
        {"one second before the epoch", -1000000, kUtcOffset - 10000000},
        {"start of the UTC scale", -kUtcOffset / 10, 0},
        {"2023-11-14 22:13:20", 1700000000000000LL, 1700000000000000LL * 10 + kUtcOffset},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeStamp(c.stamp).UtcTime(), c.utc);
        EXPECT_EQ(TimeStamp::FromUtcTime(c.utc).Raw(), c.stamp);
    }
    EXPECT_EQ(kUtcOffset, 0x01B21DD213814000LL);
    // Sub-microsecond parts of a UTC value are dropped.
    EXPECT_EQ(TimeStamp::FromUtcTime(kUtcOffset + 19).Raw(), 1);
}

TEST(TimeStampTest, EpochConversions) {
    const struct {
        long long stamp;
        time_t epoch;
    } kCases[] = {
        {0, 0}, {999999, 0}, {1000000, 1}, {1700000000123456LL, 1700000000}, {-1500000, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(TimeStamp(c.stamp).EpochTime(), c.epoch);
    }
    EXPECT_EQ(TimeStamp::FromEpochTime(1700000000).Raw(), 1700000000000000LL);
    EXPECT_EQ(TimeStamp::FromEpochTime(-1).Raw(), -1000000);
    // The largest 32-bit second count does not overflow on the way to microseconds.
    EXPECT_EQ(TimeStamp::FromEpochTime(2147483647L).Raw(), 2147483647000000LL);
    EXPECT_EQ(TimeStamp::Resolution(), 1000000);
}

TEST(TimeStampTest, ArithmeticAndComparison) {
    TimeStamp t(1000);
    EXPECT_EQ((t + 500LL).Raw(), 1500);
    EXPECT_EQ((t - 1500LL).Raw(), -500);
    EXPECT_EQ((t + TimeSpan(0, 0, 0, 1, 0)).Raw(), 1001000);
    EXPECT_EQ((t - TimeSpan(1000)).Raw(), 0);
    EXPECT_EQ(TimeStamp(5000) - t, 4000);
    EXPECT_EQ(t - TimeStamp(5000), -4000);

    t += 1LL;
    t += TimeSpan(10);
    t -= 2LL;
    t -= TimeSpan(9);
    EXPECT_EQ(t.Raw(), 1000);

    EXPECT_TRUE(TimeStamp(-1) < TimeStamp(0));
    EXPECT_TRUE(t <= TimeStamp(1000));
    EXPECT_TRUE(t >= TimeStamp(1000));
    EXPECT_TRUE(t > TimeStamp(999));
    EXPECT_TRUE(t != TimeStamp(999));
    EXPECT_TRUE(t == TimeStamp(1000));

    t = 77LL;
    EXPECT_EQ(t.Raw(), 77);
    TimeStamp u(TimeStamp::TIMEVAL_MAX);
    t.Swap(u);
    EXPECT_EQ(t.Raw(), LLONG_MAX);
    EXPECT_EQ(u.Raw(), 77);
    EXPECT_EQ(TimeStamp::TIMEVAL_MIN, LLONG_MIN);
    // Overflow wraps.
    EXPECT_EQ((t + 1LL).Raw(), LLONG_MIN);
}

TEST(TimeStampTest, ElapsedFollowsTheClock) {
    FakeClock clock(5000000);
    const TimeStamp start;
    EXPECT_EQ(start.Raw(), 5000000);
    EXPECT_EQ(start.Elapsed(), 0);

    const struct {
        long long advance;
        long long interval;
        bool elapsed;
    } kSteps[] = {
        {0, 0, true},                         // a stamp of now has elapsed for 0
        {0, 1, false},   {999, 1000, false},  // 999 us after the stamp
        {1, 1000, true},                      // exactly the interval
        {0, -1, true},   {5000000, 5001000, true},
    };
    for (const auto& s : kSteps) {
        clock.AdvanceMicros(s.advance);
        SCOPED_TRACE(clock.Now() - start.Raw());
        EXPECT_EQ(start.IsElapsed(s.interval), s.elapsed) << "interval " << s.interval;
        EXPECT_EQ(start.Elapsed(), clock.Now() - start.Raw());
    }

    const TimeStamp future(clock.Now() + 1);
    EXPECT_FALSE(future.IsElapsed(0));
    EXPECT_EQ(future.Elapsed(), -1);
}

TEST(TimeStampTest, ClockReadsBeforeTheEpochAreExact) {
    FakeClock clock(-1500001);
    EXPECT_EQ(TimeStamp().Raw(), -1500001);
}

TEST(TimeStampTest, ClockFailureThrows) {
    FakeClock clock;
    TimeStamp ts(0);
    clock.SetFailing(true);

    const auto expectClockError = [](const libX::utils::Exception& e) {
        EXPECT_THAT(e.what(), ::testing::MatchesRegex(
                                  "\\[exception\\] cann't get time of day thread \\[-?[0-9]+\\] "
                                  "at \\[TimeStamp.cpp\\] line \\[[0-9]+\\]"));
    };
    try {
        TimeStamp now;
        ADD_FAILURE() << "no exception";
    } catch (const libX::utils::Exception& e) {
        expectClockError(e);
    }
    EXPECT_THROW(ts.Update(), libX::utils::Exception);
    EXPECT_THROW(ts.Elapsed(), libX::utils::Exception);
    EXPECT_THROW(ts.IsElapsed(0), libX::utils::Exception);
    EXPECT_EQ(ts.Raw(), 0);

    clock.SetFailing(false);
    EXPECT_NO_THROW(ts.Update());
}

}  // namespace
