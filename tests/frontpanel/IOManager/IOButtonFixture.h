#pragma once

#include "frontpanel/IOManager/IO.h"
#include "tests/support/FakeNetworkService.h"
#include "tests/support/IOProcess.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/ProcessSystemBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>

// Holds the button thread inside one shell line until the test opens the
// gate, so the test can act at a known point of a press. Opens itself when
// destroyed, also after a failed assertion, and takes the responder back.
class ShellGate {
public:
    ShellGate(testsupport::RecordingShell& shell, const std::string& line)
        : m_shell(shell), m_state(std::make_shared<State>()) {
        m_entered = m_state->entered.get_future();
        std::shared_future<void> open = m_state->open.get_future().share();
        const std::shared_ptr<State> state = m_state;
        m_shell.SetResponder([state, open, line](const std::string& ran) {
            if (ran == line) {
                std::call_once(state->once, [&] { state->entered.set_value(); });
                open.wait();
            }
            return 0;
        });
    }
    ~ShellGate() {
        Open();
        m_shell.SetResponder(nullptr);
    }
    ShellGate(const ShellGate&) = delete;
    ShellGate& operator=(const ShellGate&) = delete;

    // Whether the button thread reached the line within `deadline`.
    bool WaitEntered(std::chrono::milliseconds deadline = std::chrono::seconds(15)) {
        return m_entered.wait_for(deadline) == std::future_status::ready;
    }
    // Lets the button thread go on (once).
    void Open() {
        if (!m_opened) {
            m_opened = true;
            m_state->open.set_value();
        }
    }

private:
    // Shared with the responder, which may run after the gate is gone.
    struct State {
        std::once_flag once;
        std::promise<void> entered;
        std::promise<void> open;
    };

    testsupport::RecordingShell& m_shell;
    std::shared_ptr<State> m_state;
    std::future<void> m_entered;
    bool m_opened = false;
};

// A private system bus, exported to this process, with the fake network
// service on it: what a hold's release action talks to.
class NetworkServiceOnBus {
public:
    ::testing::AssertionResult Start() {
        if (!bus.Start()) {
            return ::testing::AssertionFailure() << bus.LogText();
        }
        bus.ExportAddress();
        processBus = std::make_unique<testsupport::ProcessSystemBus>();
        if (!processBus->Connected()) {
            return ::testing::AssertionFailure() << processBus->Error();
        }
        if (!service.Start()) {
            return ::testing::AssertionFailure() << service.Output();
        }
        return ::testing::AssertionSuccess();
    }

    testsupport::PrivateSystemBus bus;
    // Outlives the service and keeps GIO from ending the process when the
    // bus stops after the test.
    std::unique_ptr<testsupport::ProcessSystemBus> processBus;
    testsupport::FakeNetworkService service;
};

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
