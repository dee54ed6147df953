#include "tests/frontpanel/IOManager/IOButtonFixture.h"
#include "tests/support/FakeNetworkService.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/ProcessSystemBus.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace panel = testsupport::panel;

TEST_F(IOButtonTest, FiveSecondHoldShowsLedTwoOffAndAsksForAccessPointModeOnRelease) {
    testsupport::PrivateSystemBus bus;
    ASSERT_TRUE(bus.Start()) << bus.LogText();
    bus.ExportAddress();
    // Outlives the service and keeps GIO from ending the process when the
    // bus stops after the test.
    testsupport::ProcessSystemBus processBus;
    ASSERT_TRUE(processBus.Connected()) << processBus.Error();
    testsupport::FakeNetworkService service;
    ASSERT_TRUE(service.Start()) << service.Output();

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
    EXPECT_TRUE(WaitForLed(kLed2, 0)) << "LED 2 kept the press feedback";

    // Any hold of a second or more leaves the count at 1.
    Press();
    EXPECT_EQ(log.Count("Pressed button 1 times!"), 2);
    Release();
}

}  // namespace
