#include "tests/frontpanel/IOManager/IOButtonFixture.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace panel = testsupport::panel;

TEST_F(IOButtonTest, SevenSecondHoldResetsTheNetworkThenTheDeviceAndReboots) {
    NetworkServiceOnBus network;
    ASSERT_TRUE(network.Start());
    testsupport::FakeNetworkService& service = network.service;

    // The first shell line waits while the test looks at the service, which
    // tells whether the network reset came first.
    ShellGate gate(shell, "jffs2reset -y");

    Press();
    ASSERT_TRUE(WaitForLog("Hold 7", 1, std::chrono::seconds(25))) << log.Text();
    EXPECT_EQ(log.Count("Hold 5"), 1);
    EXPECT_EQ(panel::LedValue(kLed2), 0);
    EXPECT_EQ(panel::LedValue(kLed3), 0);
    EXPECT_EQ(panel::LedValue(kLed4), 1);

    Release();
    const bool shellRan = gate.WaitEntered();
    const std::vector<std::string> callsBeforeShell = service.Calls();
    gate.Open();
    ASSERT_TRUE(shellRan) << log.Text();
    EXPECT_EQ(callsBeforeShell, std::vector<std::string>({"ResetService"}));

    ASSERT_TRUE(testsupport::WaitFor([&] { return shell.Lines().size() >= 3; }));
    EXPECT_EQ(shell.Lines(), std::vector<std::string>({"jffs2reset -y", "sync", "reboot"}));
    EXPECT_TRUE(log.Has("[WARN]", "Mode Reset"));
    EXPECT_EQ(log.Count("Hold 9"), 0);
}

}  // namespace
