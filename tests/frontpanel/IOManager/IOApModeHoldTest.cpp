#include "tests/frontpanel/IOManager/IOButtonFixture.h"

#include <chrono>

namespace {

namespace panel = testsupport::panel;

TEST_F(IOButtonTest, FiveSecondHoldShowsLedTwoOffAndAsksForAccessPointModeOnRelease) {
    Press();
    ASSERT_TRUE(WaitForLog("Hold 5", 1, std::chrono::seconds(20))) << log.Text();
    EXPECT_EQ(panel::LedValue(kLed2), 0);
    EXPECT_EQ(panel::LedValue(kLed3), 1);
    EXPECT_TRUE(log.Has("[WARN]", "Pressed button 1 times!"));

    Release();
    EXPECT_TRUE(WaitForLog("Mode AP"));
    EXPECT_TRUE(WaitForLog("Turn on Wifi"));
    // No network service here: the request fails on the bus.
    EXPECT_TRUE(WaitForLog("Error, Can't connect to network dbus")) << log.Text();
    EXPECT_EQ(log.Count("Hold 7"), 0);
    EXPECT_TRUE(shell.Lines().empty());

    // Any hold of a second or more leaves the count at 1.
    Press();
    EXPECT_TRUE(log.Has("[WARN]", "Pressed button 1 times!"));
    EXPECT_EQ(log.Count("Pressed button 1 times!"), 2);
    Release();
}

}  // namespace
