#include <gtest/gtest.h>

#include <climits>

#include "common/Sources/Utils/TimeSpan.h"

using libX::utils::TimeSpan;

namespace {

struct Parts {
    long long days, hours, totalHours, minutes, totalMinutes, seconds, totalSeconds;
    long long milliseconds, totalMilliSeconds, microSeconds, uSeconds;
};

TEST(TimeSpanTest, AccessorsSplitTheCount) {
    const struct {
        const char* name;
        long long count;
        Parts want;
    } kCases[] = {
        {"zero", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one day two hours three minutes four seconds five us",
         93784000005LL,
         {1, 2, 26, 3, 1563, 4, 93784, 0, 93784000, 5, 5}},
        {"1234567 us", 1234567, {0, 0, 0, 0, 0, 1, 1, 234, 1234, 567, 234567}},
        {"negative one and a half seconds",
         -1500000,
         {0, 0, 0, 0, 0, -1, -1, -500, -1500, 0, -500000}},
        {"negative mixed",
         -93784000005LL,
         {-1, -2, -26, -3, -1563, -4, -93784, 0, -93784000, -5, -5}},
        // 2^31 - 1 ms is the last span whose millisecond total fits 32 bits.
        {"last span before the 32-bit wrap",
         2147483647000LL,
         {24, 20, 596, 31, 35791, 23, 2147483, 647, 2147483647, 0, 647000}},
        {"first span that wraps",
         2147483648000LL,
         {24, 20, 596, 31, 35791, 23, 2147483, 648, -2147483648LL, 0, 648000}},
        {"about 34.7 days wraps",
         3000000000000LL,
         {34, 17, 833, 20, 50000, 0, 3000000, 0, -1294967296LL, 0, 0}},
        {"negative beyond the wrap",
         -3000000000000LL,
         {-34, -17, -833, -20, -50000, 0, -3000000, 0, 1294967296LL, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const TimeSpan span(c.count);
        EXPECT_EQ(span.Days(), c.want.days);
        EXPECT_EQ(span.Hours(), c.want.hours);
        EXPECT_EQ(span.TotalHours(), c.want.totalHours);
        EXPECT_EQ(span.Minutes(), c.want.minutes);
        EXPECT_EQ(span.TotalMinutes(), c.want.totalMinutes);
        EXPECT_EQ(span.Seconds(), c.want.seconds);
        EXPECT_EQ(span.TotalSeconds(), c.want.totalSeconds);
        EXPECT_EQ(span.Milliseconds(), c.want.milliseconds);
        EXPECT_EQ(span.TotalMilliSeconds(), c.want.totalMilliSeconds);
        EXPECT_EQ(span.MicroSeconds(), c.want.microSeconds);
        EXPECT_EQ(span.USeconds(), c.want.uSeconds);
        EXPECT_EQ(span.TotalMicroSeconds(), c.count);
    }
}

TEST(TimeSpanTest, FivePartConstructorDoesNotLimitParts) {
    const struct {
        const char* name;
        int days, hours, minutes, seconds, micros;
        long long want;
    } kCases[] = {
        {"calendar parts", 1, 2, 3, 4, 5, 93784000005LL},
        {"thirty hours", 0, 30, 0, 0, 0, 30 * TimeSpan::HOURS},
        {"ninety seconds", 0, 0, 0, 90, 0, 90 * TimeSpan::SECONDS},
        {"negative parts add up", -1, 0, 0, 0, -5, -TimeSpan::DAYS - 5},
        {"mixed signs", 1, -24, 0, 0, 0, 0},
        // Each product is taken in 64 bits: 30000 days do not overflow an int.
        {"many days", 30000, 0, 0, 0, 0, 30000 * TimeSpan::DAYS},
        {"largest int of microseconds", 0, 0, 0, 0, INT_MAX, INT_MAX},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeSpan(c.days, c.hours, c.minutes, c.seconds, c.micros).TotalMicroSeconds(),
                  c.want);
    }
}

TEST(TimeSpanTest, ArithmeticAndComparison) {
    TimeSpan a(1500000);
    const TimeSpan b(500000);
    EXPECT_EQ((a + b).TotalMicroSeconds(), 2000000);
    EXPECT_EQ((a - b).TotalMicroSeconds(), 1000000);
    EXPECT_EQ((b - a).TotalMicroSeconds(), -1000000);
    EXPECT_EQ((a + 1LL).TotalMicroSeconds(), 1500001);
    EXPECT_EQ((a - 1LL).TotalMicroSeconds(), 1499999);

    a += b;
    EXPECT_EQ(a, 2000000LL);
    a -= 2000000LL;
    EXPECT_EQ(a, TimeSpan());
    a += 7LL;
    a -= TimeSpan(8);
    EXPECT_EQ(a, -1LL);

    EXPECT_TRUE(b < TimeSpan(500001));
    EXPECT_TRUE(b <= 500000LL);
    EXPECT_TRUE(b > -1LL);
    EXPECT_TRUE(b >= TimeSpan(500000));
    EXPECT_TRUE(b != TimeSpan(-500000));
    EXPECT_FALSE(b == 0LL);
    // Signed comparison: a negative span is smaller than zero.
    EXPECT_TRUE(TimeSpan(-1) < 0LL);
}

TEST(TimeSpanTest, OverflowWrapsInsteadOfTrapping) {
    const TimeSpan max(LLONG_MAX);
    EXPECT_EQ((max + 1LL).TotalMicroSeconds(), LLONG_MIN);
    EXPECT_EQ((TimeSpan(LLONG_MIN) - TimeSpan(1)).TotalMicroSeconds(), LLONG_MAX);
}

TEST(TimeSpanTest, AssignSwapAndCopy) {
    TimeSpan a;
    EXPECT_EQ(a.Assign(3, 250).TotalMicroSeconds(), 3000250);
    EXPECT_EQ(a.Assign(-2, 0).TotalMicroSeconds(), -2000000);

    TimeSpan b(42);
    a.Swap(b);
    EXPECT_EQ(a, 42LL);
    EXPECT_EQ(b, -2000000LL);

    const TimeSpan c(a);
    b = c;
    EXPECT_EQ(b, 42LL);
}

}  // namespace
