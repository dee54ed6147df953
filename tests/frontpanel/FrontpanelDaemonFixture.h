#pragma once

// The frontpanel binary as a process inside a device sandbox: the GPIO
// simulator preloaded, a private broker, a private system bus with the fake
// network service, recording stubs for the device tools. A test program that
// uses it defines FRONTPANEL_BINARY and GPIOSIM_LIBRARY.
#include "tests/support/DeviceSandbox.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/gpiosim/GpioSimClient.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace frontpanel_test {

using testsupport::DeviceSandbox;
using testsupport::ReadFile;
using testsupport::ReadLines;
using testsupport::WaitFor;
using testsupport::WriteFile;
using namespace std::chrono_literals;

const char* const kChipLeds = "gpiochip0";
const char* const kChipButton = "gpiochip1";
const unsigned int kButtonLine = 6;
// LED position -> line on gpiochip0.
inline unsigned int LedLine(int position) {
    static const unsigned int kLines[] = {19, 18, 16, 15};
    return kLines[position - 2];
}

const char* const kKeepaliveTopic = "component/keepalive/frontpanel";
const char* const kSettingTopic = "component/io/setting";

inline std::string SetCommand(const std::string& code, const std::string& reqid = "r1") {
    return R"({"cmd":"set","reqid":")" + reqid +
           R"(","objects":[{"type":"io","data":[{"event_code":")" + code + R"("}]}]})";
}

class FrontpanelDaemonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = DeviceSandbox::Unavailable();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
    }

    std::string Config() const { return m_sandbox.File("gateway.json"); }
    std::string LogPath() const { return m_sandbox.File("frontpanel.log"); }
    std::string NetworkCalls() const { return ReadFile(m_sandbox.File("network.calls")); }

    // A configuration whose `program` block logs to `logFile`; `keepalive` is
    // the JSON text of "component_keepalive".
    void WriteConfig(const std::string& logFile, const std::string& keepalive = "10",
                     const std::string& program = "frontpanel") {
        WriteFile(Config(), R"({"macaddr": "AA:BB:CC:00:11:22", "led_version": "v5",
            "component_keepalive": )" +
                                keepalive +
                                R"(,
            "main_component": {")" +
                                program + R"(": {"LogFile": ")" + logFile +
                                R"(", "InstallPath": "/opt/frontpanel",
                "RunPath": "/opt/frontpanel/run"}}})");
    }

    // Starts the sandbox with the daemon run as `argv0` (a path inside the
    // device) with `args`.
    bool Run(const std::vector<std::string>& args, const std::string& argv0 = FRONTPANEL_BINARY) {
        const std::string busDir = m_sandbox.File("bus");
        mkdir(busDir.c_str(), 0755);
        const std::string busConfig = testsupport::PrivateSystemBus::WriteConfig(busDir, {});
        const std::string socket = busDir + "/system_bus_socket";
        const std::string address = "unix:path=" + socket;
        DeviceSandbox::Options options;
        std::string preload = GPIOSIM_LIBRARY;
        for (const std::string& library : m_preload) {
            preload += ":" + library;
        }
        options.command = {"/usr/bin/env", "LD_PRELOAD=" + preload,
                           "GPIOSIM_SOCKET=" + m_sandbox.File("gpiosim.sock"),
                           "GPIOSIM_LOG=" + m_sandbox.File("gpio.log"),
                           "DBUS_SYSTEM_BUS_ADDRESS=" + address,
                           // The simulator comes before the sanitizer's runtime.
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
        options.command.insert(options.command.end(), m_extraEnv.begin(), m_extraEnv.end());
        options.command.push_back(argv0);
        options.command.insert(options.command.end(), args.begin(), args.end());
        // The bus and the network service run for the whole sandbox; they are
        // up before the daemon starts.
        options.setup =
            "set -e\n"
            "mkdir -p /opt/frontpanel/run\n"
            "ln -sf " FRONTPANEL_BINARY
            " /usr/sbin/iomanager\n"
            "wait_for() { for i in $(seq 200); do eval \"$1\" && return 0; "
            "sleep 0.05; done; return 1; }\n"
            "dbus-daemon --fork --config-file=" +
            busConfig +
            "\n"
            "wait_for '[ -S " +
            socket + " ]'\n" FAKE_NETWORK_SERVICE_PATH " --calls " +
            m_sandbox.File("network.calls") + " --state " + m_sandbox.File("network.state") +
            " --address " + address + " > " + m_sandbox.File("network.out") +
            " 2>&1 &\n"
            "wait_for 'grep -q owned " +
            m_sandbox.File("network.state") + " 2>/dev/null'\n";
        return m_sandbox.Start(options);
    }

    gpiosim::GpioSimClient Gpio() const {
        return gpiosim::GpioSimClient(m_sandbox.File("gpiosim.sock"));
    }

    // Starts the daemon with the standard configuration and waits for its
    // first pass ("0000": all four lines at 1) and its subscription.
    void StartDaemon(const std::string& keepalive = "10") {
        WriteConfig(LogPath(), keepalive);
        ASSERT_TRUE(Run({"-c", Config()})) << m_sandbox.Diagnostics();
        ASSERT_TRUE(Gpio().WaitUntilServing(30s)) << m_sandbox.Diagnostics();
        for (int position = 2; position <= 5; ++position) {
            ASSERT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(position), 1, 30s))
                << "LED " << position << "\n"
                << m_sandbox.Diagnostics();
        }
        WaitUntilSubscribed();
    }

    // Publishes a probe command until its echo shows the subscription works.
    void WaitUntilSubscribed() {
        const std::string probe =
            R"({"cmd":"probe","reqid":"sub","objects":[{"type":"io","data":[]}]})";
        ASSERT_TRUE(WaitFor(
            [&] {
                m_sandbox.Publish("component/io/test", probe);
                return m_sandbox.WaitForBusMessage(kSettingTopic, R"("reqid":"sub")", 500ms)
                    .has_value();
            },
            40s))
            << m_sandbox.Diagnostics();
    }

    // Log records of the daemon's file (JSON, one per line).
    std::vector<Json::Value> Records() const {
        std::vector<Json::Value> records;
        for (const auto& line : ReadLines(LogPath())) {
            Json::Value record;
            if (Json::Reader().parse(line, record, false)) {
                records.push_back(record);
            }
        }
        return records;
    }
    // Number of records at `level` whose message ends with `text`.
    int CountLog(const std::string& level, const std::string& text) const {
        int count = 0;
        for (const auto& r : Records()) {
            const std::string message = r["message"].asString();
            if (r["log_level"].asString() == level && message.size() >= text.size() &&
                message.compare(message.size() - text.size(), text.size(), text) == 0) {
                ++count;
            }
        }
        return count;
    }
    bool WaitForLog(const std::string& level, const std::string& text, int count = 1,
                    std::chrono::milliseconds deadline = 30s) const {
        return WaitFor([&] { return CountLog(level, text) >= count; }, deadline);
    }

    std::vector<gpiosim::Sample> History(unsigned int line) const {
        return Gpio().History(kChipLeds, line);
    }

    // Puts the button down and waits until the daemon shows its press
    // feedback; the press's sample on the button line.
    gpiosim::Sample Press(int pressNumber) {
        const size_t before = Gpio().History(kChipButton, kButtonLine).size();
        const std::string line = "Pressed button " + std::to_string(pressNumber) + " times!";
        // Counted before the press: the daemon may log it before this thread looks.
        const int seen = CountLog("[WARN]", line);
        EXPECT_TRUE(Gpio().SetInput(kChipButton, kButtonLine, 0));
        EXPECT_TRUE(WaitForLog("[WARN]", line, seen + 1)) << m_sandbox.Diagnostics();
        const auto history = Gpio().History(kChipButton, kButtonLine);
        const gpiosim::Sample press = history.size() > before ? history[before] : gpiosim::Sample{};
        // The press feedback writes every LED line after that log line; a
        // release must not mistake it for the restore.
        EXPECT_TRUE(WaitFor(
            [&] {
                for (const auto& sample : History(LedLine(5))) {
                    if (sample.realtimeNs > press.realtimeNs) {
                        return true;
                    }
                }
                return false;
            },
            30s))
            << m_sandbox.Diagnostics();
        return press;
    }
    // Lets the button up and waits until the LEDs were restored (every LED
    // line written again); the release's sample.
    gpiosim::Sample Release() {
        const size_t before = History(LedLine(5)).size();
        EXPECT_TRUE(Gpio().SetInput(kChipButton, kButtonLine, 1));
        const auto history = Gpio().History(kChipButton, kButtonLine);
        EXPECT_TRUE(WaitFor([&] { return History(LedLine(5)).size() > before; }, 30s))
            << m_sandbox.Diagnostics();
        return history.empty() ? gpiosim::Sample{} : history.back();
    }
    // Waits until `line` was written `value` after `since` (realtime ns); the
    // time of that write.
    long long WaitForWrite(unsigned int line, int value, long long since,
                           std::chrono::milliseconds deadline) {
        long long at = -1;
        WaitFor(
            [&] {
                for (const auto& s : History(line)) {
                    if (s.realtimeNs > since && s.value == value) {
                        at = s.realtimeNs;
                        return true;
                    }
                }
                return false;
            },
            deadline);
        return at;
    }

    DeviceSandbox m_sandbox;
    // More NAME=value settings for the daemon's environment.
    std::vector<std::string> m_extraEnv;
    // More libraries to preload, after the simulator.
    std::vector<std::string> m_preload;
};

}  // namespace frontpanel_test
