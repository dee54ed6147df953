#include "tests/frontpanel/IOManager/IOButtonFixture.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace panel = testsupport::panel;

TEST_F(IOButtonTest, FiveSecondHoldShowsLedTwoOffAndAsksForAccessPointModeOnRelease) {
    NetworkServiceOnBus network;
    ASSERT_TRUE(network.Start());
    testsupport::FakeNetworkService& service = network.service;

    Press();
    ASSERT_TRUE(WaitForLog("Hold 5", 1, std::chrono::seconds(20))) << log.Text();
    EXPECT_EQ(panel::LedValue(kLed2), 0);
    EXPECT_EQ(panel::LedValue(kLed3), 1);
    EXPECT_TRUE(log.Has("[WARN]", "Pressed button 1 times!"));
    EXPECT_TRUE(service.Calls().empty()) << "acted before the release";

    Release();
    ASSERT_TRUE(service.WaitForCalls(1)) << log.Text();
    EXPECT_EQ(service.Calls(), std::vector<std::string>({"EnableAPMode true"}));
    EXPECT_TRUE(log.Has("[WARN]", "Mode AP"));
    EXPECT_TRUE(log.Has("[WARN]", "Turn on Wifi"));
    EXPECT_EQ(log.Count("Hold 7"), 0);
    EXPECT_TRUE(shell.Lines().empty());

    // Any hold of a second or more leaves the count at 1.
    Press();
    EXPECT_EQ(log.Count("Pressed button 1 times!"), 2);
    Release();
}

}  // namespace
