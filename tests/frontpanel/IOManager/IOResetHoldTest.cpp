#include "tests/frontpanel/IOManager/IOButtonFixture.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace panel = testsupport::panel;

TEST_F(IOButtonTest, SevenSecondHoldResetsTheNetworkThenTheDeviceAndReboots) {
    // What the log held when the first shell line ran tells the order of the
    // network reset and the shell lines.
    bool networkResetFirst = false;
    shell.SetResponder([&](const std::string& line) {
        if (line == "jffs2reset -y") {
            networkResetFirst = log.Count("Error, Can't connect to network dbus") == 1;
        }
        return 0;
    });

    Press();
    ASSERT_TRUE(WaitForLog("Hold 7", 1, std::chrono::seconds(25))) << log.Text();
    EXPECT_EQ(log.Count("Hold 5"), 1);
    EXPECT_EQ(panel::LedValue(kLed2), 0);
    EXPECT_EQ(panel::LedValue(kLed3), 0);
    EXPECT_EQ(panel::LedValue(kLed4), 1);

    Release();
    ASSERT_TRUE(testsupport::WaitFor([&] { return shell.Lines().size() >= 3; }));
    EXPECT_EQ(shell.Lines(), std::vector<std::string>({"jffs2reset -y", "sync", "reboot"}));
    EXPECT_TRUE(log.Has("[WARN]", "Mode Reset"));
    EXPECT_TRUE(networkResetFirst) << log.Text();
    EXPECT_EQ(log.Count("Hold 9"), 0);
    shell.SetResponder(nullptr);
}

}  // namespace
