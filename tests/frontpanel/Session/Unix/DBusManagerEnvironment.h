#pragma once

#include "frontpanel/Session/Unix/DBusManager.h"
#include "tests/support/FakeNetworkService.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/ProcessSystemBus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A private system bus and one started DBusManager for a whole test program.
// The manager's D-Bus thread runs the process's default main loop until the
// process ends and GIO keeps one system-bus connection per process, so each
// way of meeting the bus (name free, taken, refused) is a program of its own.
// The manager lives until exit: its callbacks may still run after the bus
// has been stopped.
class DBusManagerEnvironment : public ::testing::Environment {
public:
    struct Setting {
        bool refuseIOName = false;
        // Another process owns "vora.korvane.io" before the manager starts.
        bool nameTaken = false;
    };

    explicit DBusManagerEnvironment(const Setting& setting) : m_setting(setting) {}

    void SetUp() override {
        log = std::make_unique<LogCapture>();
        PrivateSystemBus::Options options;
        options.refuseIOName = m_setting.refuseIOName;
        bus = std::make_unique<PrivateSystemBus>(options);
        ASSERT_TRUE(bus->Start()) << bus->LogText();
        processBus = std::make_unique<ProcessSystemBus>();
        ASSERT_TRUE(processBus->Connected()) << processBus->Error();
        if (m_setting.nameTaken) {
            FakeNetworkService::Options holderOptions;
            holderOptions.name = "vora.korvane.io";
            holder = std::make_unique<FakeNetworkService>(holderOptions);
            ASSERT_TRUE(holder->Start()) << holder->Output();
        }
        startResult = Manager().Start();
    }

    void TearDown() override {
        holder.reset();
        bus->Stop();
        processBus.reset();
        log.reset();
    }

    // Whether the manager started, registered its object and was told that
    // the name is lost, without having had it.
    static ::testing::AssertionResult NameReportedLost() {
        if (startResult != 0) {
            return ::testing::AssertionFailure() << "Start() gave " << startResult;
        }
        if (!WaitFor([] { return log->Has("[INFO]", "Lost vora.korvane.io well-know name."); })) {
            return ::testing::AssertionFailure() << "no loss logged:\n" << log->Text();
        }
        if (!log->Has("[INFO]", "Acquire a instance of DBus daemon") ||
            log->Count("Acquire vora.korvane.io") != 0) {
            return ::testing::AssertionFailure() << log->Text();
        }
        return ::testing::AssertionSuccess();
    }

    static DBusManager& Manager() {
        static DBusManager manager;
        return manager;
    }

    static inline std::unique_ptr<LogCapture> log;
    static inline std::unique_ptr<PrivateSystemBus> bus;
    static inline std::unique_ptr<ProcessSystemBus> processBus;
    static inline std::unique_ptr<FakeNetworkService> holder;
    static inline int startResult = -1;

private:
    Setting m_setting;
};

}  // namespace testsupport
