// The frontpanel binary across a step back of the system clock, as a gateway
// sees one at boot: it starts with a guessed time 600 s ahead, and NTP sets
// the clock back while the daemon runs. The clock-shift library moves only
// the daemon's view of the realtime clock (the simulator's LED time stamps
// with it, so they are not compared here); the machine's stays as it is.
#include <gtest/gtest.h>

#include "tests/frontpanel/FrontpanelDaemonFixture.h"
#include "tests/support/clockshift/ClockShift.h"

using namespace frontpanel_test;
using testsupport::ClockShift;

namespace {

class FrontpanelClockStepTest : public FrontpanelDaemonFixture {
protected:
    ClockShift m_shift{m_sandbox.File("clock_offset")};
};

TEST_F(FrontpanelClockStepTest, AfterAStepBackItKeepsItsKeepaliveBlinksAndTakesLedCodes) {
    m_shift.Set(600);
    m_preload = {ClockShift::Library()};
    m_extraEnv = {m_shift.Environment()};
    StartDaemon("1");
    // An endless one-second blink of LED 2, running when the clock steps.
    ASSERT_TRUE(m_sandbox.Publish("component/io/setting", SetCommand("2301", "blink")));
    ASSERT_TRUE(WaitFor([&] { return History(LedLine(2)).size() >= 3; }, 20s))
        << m_sandbox.Diagnostics();

    m_shift.Set(0);
    const size_t keepalives = m_sandbox.BusPayloads(kKeepaliveTopic).size();
    const size_t toggles = History(LedLine(2)).size();

    ASSERT_TRUE(m_sandbox.Publish("component/io/setting", SetCommand("43", "after")));
    EXPECT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(4), 0, 20s)) << m_sandbox.Diagnostics();
    EXPECT_TRUE(WaitFor(
        [&] { return m_sandbox.BusPayloads(kKeepaliveTopic).size() >= keepalives + 3; }, 30s))
        << m_sandbox.Diagnostics();
    EXPECT_TRUE(WaitFor([&] { return History(LedLine(2)).size() >= toggles + 3; }, 30s))
        << m_sandbox.Diagnostics();
    // The daemon's own clock did go back: its last record is stamped before its first.
    const auto records = Records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_LT(records.back()["local_time"].asString(), records.front()["local_time"].asString());
    EXPECT_TRUE(m_sandbox.DaemonExits().empty()) << m_sandbox.Diagnostics();
}

}  // namespace
