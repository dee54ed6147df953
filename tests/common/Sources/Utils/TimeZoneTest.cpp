#include "common/Sources/Utils/TimeZone.h"

#include "common/Sources/Utils/TimeStamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using libX::utils::TimeStamp;
using libX::utils::TimeZone;

// One hour east of UTC, no daylight saving time.
const char kEastNoDst[] = "ABC-1";
// One hour east, daylight saving time ("DEF", one hour more) from the first
// instant of the year to the last: in force whenever the test runs.
const char kEastAlwaysDst[] = "ABC-1DEF,0/0,J365/25";
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
const char kUsEastern[] = "EST5EDT,M3.2.0,M11.1.0";
const char kUtc[] = "UTC0";

const long long kSummer2021 = 1625140800LL;  // 2021-07-01 12:00:00 UTC
const long long kWinter2021 = 1610712000LL;  // 2021-01-15 12:00:00 UTC

TimeStamp AtSecond(long long seconds) { return TimeStamp(seconds * 1000000LL); }

// Sets TZ for one test and puts the process's own back afterwards. The
// reentrant conversions see a new TZ only once it is loaded, hence tzset().
class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (m_hadTz) {
            m_oldTz = old;
        }
    }

    void TearDown() override {
        if (m_hadTz) {
            setenv("TZ", m_oldTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    static void UseZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

TEST_F(TimeZoneTest, EastOfUtcWithoutDaylightSaving) {
    UseZone(kEastNoDst);
    EXPECT_EQ(3600, TimeZone::UtcOffset());
    EXPECT_EQ(0, TimeZone::Dst());
    EXPECT_EQ(3600, TimeZone::Tzd());
    EXPECT_EQ("ABC", TimeZone::StandardName());
    EXPECT_EQ(TimeZone::StandardName(), TimeZone::NameZone());
    EXPECT_FALSE(TimeZone::IsDst(AtSecond(kSummer2021)));
    EXPECT_FALSE(TimeZone::IsDst(AtSecond(kWinter2021)));
}

TEST_F(TimeZoneTest, EastOfUtcWithDaylightSavingInForce) {
    UseZone(kEastAlwaysDst);
    EXPECT_EQ(3600, TimeZone::UtcOffset());
    EXPECT_EQ(3600, TimeZone::Dst());
    EXPECT_EQ(7200, TimeZone::Tzd());
    EXPECT_EQ("ABC", TimeZone::StandardName());
    EXPECT_EQ("DEF", TimeZone::DstName());
    EXPECT_EQ(TimeZone::DstName(), TimeZone::NameZone());
    EXPECT_TRUE(TimeZone::IsDst(TimeStamp()));
}

TEST_F(TimeZoneTest, UtcHasNoOffsetAndNoDaylightSaving) {
    UseZone(kUtc);
    EXPECT_EQ(0, TimeZone::UtcOffset());
    EXPECT_EQ(0, TimeZone::Dst());
    EXPECT_EQ(0, TimeZone::Tzd());
    EXPECT_EQ("UTC", TimeZone::NameZone());
    for (long long second : {0LL, kSummer2021, kWinter2021, -86400LL, 4102444800LL}) {
        SCOPED_TRACE(second);
        EXPECT_FALSE(TimeZone::IsDst(AtSecond(second)));
    }
}

TEST_F(TimeZoneTest, IsDstFollowsTheSeasons) {
    const struct {
        const char* tz;
        int standardOffset;
        const char* standardName;
        const char* dstName;
    } kCases[] = {
        {kCentralEurope, 3600, "CET", "CEST"},
        {kUsEastern, -18000, "EST", "EDT"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tz);
        UseZone(c.tz);
        EXPECT_TRUE(TimeZone::IsDst(AtSecond(kSummer2021)));
        EXPECT_FALSE(TimeZone::IsDst(AtSecond(kWinter2021)));
        // The standard offset does not depend on the season we run in.
        EXPECT_EQ(c.standardOffset, TimeZone::UtcOffset());
        EXPECT_EQ(c.standardOffset + TimeZone::Dst(), TimeZone::Tzd());
        EXPECT_EQ(c.standardName, TimeZone::StandardName());
        EXPECT_EQ(c.dstName, TimeZone::DstName());
        EXPECT_EQ(TimeZone::Dst() == 3600 ? c.dstName : c.standardName, TimeZone::NameZone());
    }
}

TEST_F(TimeZoneTest, IsDstTakesWholeSeconds) {
    UseZone(kCentralEurope);
    // 2021-03-28 01:00:00 UTC: CET becomes CEST.
    const long long change = 1616893200LL;
    EXPECT_FALSE(TimeZone::IsDst(TimeStamp(change * 1000000LL - 1)));
    EXPECT_TRUE(TimeZone::IsDst(TimeStamp(change * 1000000LL)));
    EXPECT_TRUE(TimeZone::IsDst(TimeStamp(change * 1000000LL + 999999)));
}

}  // namespace
