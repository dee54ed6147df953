#include "tests/frontpanel/IOManager/IOButtonFixture.h"
#include "tests/support/gpiosim/GpioSim.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

namespace panel = testsupport::panel;

const std::string kWifiOff = "uci set wireless.radio0.disabled='1';uci commit wireless && wifi";

// The Wi-Fi-off command of a second press runs before the press's first tick:
// holding the button thread there lets the release land before that tick.
TEST_F(IOButtonTest, ReleaseBeforeTheFirstTickCountsAsAShortPressAndRestoresTheLeds) {
    struct Gate {
        std::promise<void> entered;
        std::promise<void> open;
        bool opened = false;
        void Open() {
            if (!opened) {
                opened = true;
                open.set_value();
            }
        }
    };
    const auto gate = std::make_shared<Gate>();
    std::future<void> entered = gate->entered.get_future();
    std::shared_future<void> open = gate->open.get_future().share();
    shell.SetResponder([gate, open](const std::string& line) {
        if (line == kWifiOff) {
            gate->entered.set_value();
            open.wait();
        }
        return 0;
    });
    // Also on a failed assertion, the button thread must not wait for good.
    struct LetGo {
        std::shared_ptr<Gate> gate;
        ~LetGo() { gate->Open(); }
    } letGo{gate};

    ASSERT_TRUE(panel::InformAndWait(io, "23", kLed2, 0));
    Press();
    Release();  // the first press, a short one: the next press is the second

    Press();
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const int releases = log.Count("Button value 1");
    panel::ReleaseButton();
    // Once the event thread logged the release and waits again, the IO has it.
    ASSERT_TRUE(WaitForLog("Button value 1", releases + 1));
    ASSERT_TRUE(gpiosim::WaitUntilWaiting("gpiochip1", 6, std::chrono::seconds(10)));
    const int restores = log.Count("restore led state");
    gate->Open();

    ASSERT_TRUE(WaitForLog("restore led state", restores + 1)) << log.Text();
    EXPECT_TRUE(WaitForLed(kLed2, 0)) << "LED 2 kept the press feedback";
    // Priority back at 0: a plain bus code is taken again.
    const int standBy = log.Count("Stand by");
    EXPECT_TRUE(panel::InformAndWait(io, "21", kLed2, 1));
    EXPECT_EQ(log.Count("Stand by"), standBy);

    Press();
    EXPECT_EQ(log.Count("Pressed button 3 times!"), 1) << "the early release was not counted";
    Release();
    shell.SetResponder(nullptr);
}

}  // namespace
