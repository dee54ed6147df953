#include "tests/frontpanel/IOManager/IOButtonFixture.h"

#include <string>
#include <vector>

namespace {

const std::string kWifiOff = "uci set wireless.radio0.disabled='1';uci commit wireless && wifi";

TEST_F(IOButtonTest, SecondPressAfterAShortOneTurnsWifiOffAtOnce) {
    Press();
    EXPECT_EQ(log.Count("Pressed button 1 times!"), 1);
    Release();
    EXPECT_TRUE(shell.Lines().empty());

    // The command runs as the press begins, before its length is known.
    Press();
    EXPECT_EQ(log.Count("Pressed button 2 times!"), 1);
    EXPECT_TRUE(WaitForLog("Turn off Wifi"));
    EXPECT_TRUE(testsupport::WaitFor([&] { return !shell.Lines().empty(); }));
    EXPECT_EQ(shell.Lines(), std::vector<std::string>({kWifiOff}));
    Release();

    Press();
    EXPECT_EQ(log.Count("Pressed button 3 times!"), 1);
    Release();
    EXPECT_EQ(log.Count("Turn off Wifi"), 1);
    EXPECT_EQ(shell.Lines(), std::vector<std::string>({kWifiOff}));
}

}  // namespace
