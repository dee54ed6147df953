#pragma once

#include "frontpanel/IOManager/IO.h"
#include "tests/support/IOProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// The started IO of a button test program, with the button and log helpers
// its scenarios share.
class IOButtonTest : public ::testing::Test {
protected:
    static constexpr int kLed2 = 19;
    static constexpr int kLed3 = 18;
    static constexpr int kLed4 = 16;
    static constexpr int kLed5 = 15;

    IOButtonTest()
        : io(testsupport::StartIO("v5")),
          log(testsupport::IOEnvironment("v5").log),
          shell(testsupport::IOEnvironment("v5").shell) {
        io.Start();
    }

    // Waits until `text` was logged `times` times in all.
    bool WaitForLog(const std::string& text, int times = 1,
                    std::chrono::milliseconds deadline = std::chrono::seconds(15)) {
        return testsupport::WaitFor([&] { return log.Count(text) >= times; }, deadline);
    }

    // Presses the button and waits until the button thread has begun the
    // press (its LED state is saved and the feedback shown).
    void Press() {
        const int presses = log.Count("Pressed button ");
        testsupport::panel::PressButton();
        ASSERT_TRUE(WaitForLog("Pressed button ", presses + 1)) << log.Text();
        ASSERT_TRUE(WaitForLed(kLed2, 1));
    }

    // Releases the button and waits until the button thread has ended the
    // press (the LEDs are restored after any release action).
    void Release() {
        const int restores = log.Count("restore led state");
        testsupport::panel::ReleaseButton();
        ASSERT_TRUE(WaitForLog("restore led state", restores + 1)) << log.Text();
    }

    static bool WaitForLed(int line, int value) {
        return testsupport::WaitFor([&] { return testsupport::panel::LedValue(line) == value; });
    }

    IO& io;
    testsupport::LogCapture& log;
    testsupport::RecordingShell& shell;
};
