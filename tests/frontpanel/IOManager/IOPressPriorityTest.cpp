#include "tests/frontpanel/IOManager/IOButtonFixture.h"

namespace {

namespace panel = testsupport::panel;

TEST_F(IOButtonTest, DuringAPressOnlyPriorityTwoCodesReachTheLedsAndTheSetRequestComesBack) {
    ASSERT_TRUE(panel::InformAndWait(io, "23", kLed2, 0));

    Press();
    const int standBy = log.Count("Stand by");
    io.Inform("21");
    EXPECT_TRUE(WaitForLog("Stand by", standBy + 1));
    io.Inform("0001");
    // The press feedback left LEDs 4 and 5 on; their blink turns them off.
    EXPECT_TRUE(WaitForLed(kLed4, 0));
    EXPECT_TRUE(WaitForLed(kLed5, 0));
    EXPECT_EQ(panel::LedValue(kLed2), 1) << "a refused code reached LED 2";

    Release();
    EXPECT_TRUE(WaitForLed(kLed2, 0)) << "LED 2 did not get its set request back";
    EXPECT_EQ(log.Count("Hold 5"), 0) << "the press was meant to stay below five seconds";
}

TEST_F(IOButtonTest, ShortPressRestoresTheLedsAfterTheFeedback) {
    ASSERT_TRUE(panel::InformAndWait(io, "23", kLed2, 0));
    Press();
    EXPECT_TRUE(WaitForLed(kLed3, 1));
    EXPECT_TRUE(WaitForLed(kLed4, 1));
    EXPECT_TRUE(WaitForLed(kLed5, 1));
    Release();
    EXPECT_TRUE(WaitForLed(kLed2, 0)) << "LED 2 kept the press feedback";
}

}  // namespace
