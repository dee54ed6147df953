#include "tests/frontpanel/IOManager/IOButtonFixture.h"
#include "tests/support/ThreadState.h"
#include "tests/support/gpiosim/GpioSim.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

namespace panel = testsupport::panel;

const std::string kWifiOff = "uci set wireless.radio0.disabled='1';uci commit wireless && wifi";

// Holds the button thread in its first 200 ms pause (the one that follows a
// release seen by the hold loop) until the test opens it; puts the plain
// pause back when destroyed, also after a failed assertion.
class HeldReleasePause {
public:
    HeldReleasePause() { IO::SetButtonPause(&Pause); }
    ~HeldReleasePause() {
        Open();
        IO::SetButtonPause(nullptr);
    }
    HeldReleasePause(const HeldReleasePause&) = delete;
    HeldReleasePause& operator=(const HeldReleasePause&) = delete;

    bool WaitEntered() { return s_entered.WaitFor(std::chrono::seconds(15)); }
    void Open() { s_open.Open(); }

private:
    static void Pause(unsigned int ms) {
        if (ms == 200 && !s_taken.exchange(true)) {
            s_entered.Open();
            s_open.Wait();
        }
        usleep(ms * 1000u);
    }

    static std::atomic<bool> s_taken;
    static testsupport::Gate s_entered;
    static testsupport::Gate s_open;
};

std::atomic<bool> HeldReleasePause::s_taken(false);
testsupport::Gate HeldReleasePause::s_entered;
testsupport::Gate HeldReleasePause::s_open;

// A person's quick double press: the second press begins while the button
// thread still pauses after the first one's release.
TEST_F(IOButtonTest, ASecondPressInsideThePauseAfterAReleaseKeepsThatRelease) {
    ASSERT_TRUE(panel::InformAndWait(io, "23", kLed2, 0));
    HeldReleasePause pause;
    Press();
    panel::ReleaseButton();
    ASSERT_TRUE(pause.WaitEntered()) << log.Text();

    const int downs = log.Count("Button value 0");
    panel::PressButton();
    // Once the event thread logged the press and waits again, the IO has it.
    ASSERT_TRUE(WaitForLog("Button value 0", downs + 1));
    ASSERT_TRUE(gpiosim::WaitUntilWaiting("gpiochip1", 6, std::chrono::seconds(10)));
    pause.Open();

    ASSERT_TRUE(WaitForLog("Pressed button 2 times!")) << log.Text();
    EXPECT_EQ(log.Count("Pressed button 1 times!"), 1);
    EXPECT_TRUE(WaitForLog("Turn off Wifi")) << log.Text();
    EXPECT_TRUE(testsupport::WaitFor([&] { return !shell.Lines().empty(); }));
    EXPECT_EQ(shell.Lines(), std::vector<std::string>({kWifiOff}));
    // What the second press saved is LED 2's set request, not the feedback.
    Release();
    EXPECT_TRUE(WaitForLed(kLed2, 0)) << "LED 2 kept the press feedback";
}

}  // namespace
