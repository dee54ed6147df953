#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/MonotonicStamp.h"
#include "tests/support/FakeClock.h"

using libX::utils::MonotonicStamp;
using testsupport::FakeClock;

// Elapsed time and its boundaries are tested through the tick timers
// (TimeTickTest), on the fake clock.
namespace {

// steady_clock is CLOCK_MONOTONIC.
long long SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(MonotonicStampTest, DefaultIsNowOnTheMonotonicClockAndUpdateReadsItAgain) {
    const long long before = SteadyMicros();
    MonotonicStamp stamp;
    EXPECT_GE(stamp.Raw(), before);
    EXPECT_LE(stamp.Raw(), SteadyMicros());
    EXPECT_GE(stamp.Elapsed(), 0);

    const long long beforeUpdate = SteadyMicros();
    stamp.Update();
    EXPECT_GE(stamp.Raw(), beforeUpdate);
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
