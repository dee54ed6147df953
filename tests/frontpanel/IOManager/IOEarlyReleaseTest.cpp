#include "tests/frontpanel/IOManager/IOButtonFixture.h"
#include "tests/support/gpiosim/GpioSim.h"

#include <chrono>
#include <string>

namespace {

namespace panel = testsupport::panel;

const std::string kWifiOff = "uci set wireless.radio0.disabled='1';uci commit wireless && wifi";

// The Wi-Fi-off command of a second press runs before the press's first tick:
// holding the button thread there lets the release land before that tick.
TEST_F(IOButtonTest, ReleaseBeforeTheFirstTickCountsAsAShortPressAndRestoresTheLeds) {
    ShellGate gate(shell, kWifiOff);

    ASSERT_TRUE(panel::InformAndWait(io, "23", kLed2, 0));
    Press();
    Release();  // the first press, a short one: the next press is the second

    Press();
    ASSERT_TRUE(gate.WaitEntered());
    const int releases = log.Count("Button value 1");
    panel::ReleaseButton();
    // Once the event thread logged the release and waits again, the IO has it.
    ASSERT_TRUE(WaitForLog("Button value 1", releases + 1));
    ASSERT_TRUE(gpiosim::WaitUntilWaiting("gpiochip1", 6, std::chrono::seconds(10)));
    const int restores = log.Count("restore led state");
    gate.Open();

    ASSERT_TRUE(WaitForLog("restore led state", restores + 1)) << log.Text();
    EXPECT_TRUE(WaitForLed(kLed2, 0)) << "LED 2 kept the press feedback";
    // Priority back at 0: a plain bus code is taken again.
    const int standBy = log.Count("Stand by");
    EXPECT_TRUE(panel::InformAndWait(io, "21", kLed2, 1));
    EXPECT_EQ(log.Count("Stand by"), standBy);

    Press();
    EXPECT_EQ(log.Count("Pressed button 3 times!"), 1) << "the early release was not counted";
    Release();
}

}  // namespace
