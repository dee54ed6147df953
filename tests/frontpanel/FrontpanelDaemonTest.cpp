// The frontpanel binary as a process inside a device sandbox: the GPIO
// simulator preloaded, a private broker, a private system bus with the fake
// network service, recording stubs for the device tools.
#include "tests/support/DeviceSandbox.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/gpiosim/GpioSimClient.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <regex>
#include <signal.h>
#include <unistd.h>

using testsupport::DeviceSandbox;
using testsupport::ReadFile;
using testsupport::ReadLines;
using testsupport::WaitFor;
using testsupport::WriteFile;
using namespace std::chrono_literals;

namespace {

const char* const kChipLeds = "gpiochip0";
const char* const kChipButton = "gpiochip1";
const unsigned int kButtonLine = 6;
// LED position -> line on gpiochip0.
unsigned int LedLine(int position) {
    static const unsigned int kLines[] = {19, 18, 16, 15};
    return kLines[position - 2];
}

const char* const kKeepaliveTopic = "component/keepalive/frontpanel";
const char* const kSettingTopic = "component/io/setting";

std::string SetCommand(const std::string& code, const std::string& reqid = "r1") {
    return R"({"cmd":"set","reqid":")" + reqid +
           R"(","objects":[{"type":"io","data":[{"event_code":")" + code + R"("}]}]})";
}

class FrontpanelDaemonTest : public ::testing::Test {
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
        options.command = {"/usr/bin/env", "LD_PRELOAD=" GPIOSIM_LIBRARY,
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

    // Ends the sandbox's system bus (its dbus-daemon, found by the
    // configuration file that only this test's bus runs with) and waits
    // until it is gone.
    bool StopSystemBus() const {
        const std::string config = m_sandbox.File("bus");
        std::vector<pid_t> buses;
        DIR* proc = opendir("/proc");
        if (proc == nullptr) {
            return false;
        }
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            const std::string command =
                pid > 0 ? ReadFile("/proc/" + std::to_string(pid) + "/cmdline") : "";
            // The program itself, not a shell or harness whose arguments name it.
            const std::string program = command.substr(0, command.find('\0'));
            if (program.size() >= 11 &&
                program.compare(program.size() - 11, 11, "dbus-daemon") == 0 &&
                command.find(config) != std::string::npos) {
                buses.push_back(pid);
            }
        }
        closedir(proc);
        for (pid_t pid : buses) {
            kill(pid, SIGTERM);
        }
        // Ended, or a zombie that the namespace's init has not reaped yet.
        const auto ended = [](pid_t pid) {
            const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
            const std::string::size_type close = stat.rfind(')');
            return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
        };
        return !buses.empty() &&
               WaitFor([&] { return std::all_of(buses.begin(), buses.end(), ended); });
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
};

// CLOCK_REALTIME, as the simulator's time stamps.
long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

TEST_F(FrontpanelDaemonTest, StartsWithTheBannerAsJsonRecordsAndTheHelpLine) {
    WriteConfig(LogPath());
    ASSERT_TRUE(Run({"-h", "-c", Config()})) << m_sandbox.Diagnostics();
    ASSERT_TRUE(WaitForLog("[INFO]", "------IO Manager------")) << m_sandbox.Diagnostics();
    EXPECT_EQ(m_sandbox.DaemonOutput().rfind("set -c /path/configfile\n", 0), 0u)
        << m_sandbox.DaemonOutput();
    // Every record: the four members in sorted order, "[IO]" first.
    const auto lines = ReadLines(LogPath());
    ASSERT_FALSE(lines.empty());
    const std::regex record(
        R"(\{"id_process":"\[IO\]","local_time":"\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]",)"
        R"("log_level":"\[(CRIT|EROR|WARN|INFO)\]","message":".*"\})");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, record)) << line;
    }
    const auto banner = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("------IO Manager------") != std::string::npos;
    });
    ASSERT_NE(banner, lines.end());
    EXPECT_NE(banner->find(R"("message":"[          main.cpp:)"), std::string::npos) << *banner;
    EXPECT_TRUE(m_sandbox.DaemonExits().empty()) << m_sandbox.Diagnostics();
}

TEST_F(FrontpanelDaemonTest, WithoutAConfigurationPathItSaysSoOnStandardErrorAndFails) {
    WriteConfig(LogPath());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-h"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ASSERT_TRUE(Run(args)) << m_sandbox.Diagnostics();
        const auto status = m_sandbox.WaitForDaemonExit(30s);
        ASSERT_TRUE(status) << m_sandbox.Diagnostics();
        EXPECT_EQ(*status, 1);
        EXPECT_NE(m_sandbox.DaemonOutput().find("No configuration file: set -c /path/configfile\n"),
                  std::string::npos)
            << m_sandbox.DaemonOutput();
        EXPECT_NE(access(LogPath().c_str(), F_OK), 0) << "the log was opened";
        m_sandbox.Stop();
    }
}

TEST_F(FrontpanelDaemonTest, StartUpFailuresAreWrittenToStandardOutputWithStatus255) {
    const struct {
        const char* name;
        std::string logFile;
        const char* keepalive;
        const char* message;
    } kCases[] = {
        {"log directory missing", m_sandbox.File("no/such/dir.log"), "10", "create log file error"},
        {"keepalive as text", LogPath(), R"("30")", "not convertible to Int"},
        {"keepalive as array", LogPath(), "[30]", "not convertible to Int"},
        {"keepalive as object", LogPath(), R"({"s": 30})", "not convertible to Int"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteConfig(c.logFile, c.keepalive);
        ASSERT_TRUE(Run({"-c", Config()})) << m_sandbox.Diagnostics();
        EXPECT_EQ(m_sandbox.WaitForDaemonExit(30s), 255) << m_sandbox.Diagnostics();
        EXPECT_NE(m_sandbox.DaemonOutput().find(c.message), std::string::npos)
            << m_sandbox.DaemonOutput();
        EXPECT_TRUE(m_sandbox.BusPayloads(kKeepaliveTopic).empty());
        m_sandbox.Stop();
    }
}

TEST_F(FrontpanelDaemonTest, TheProgramNameSelectsItsConfigurationBlockAndKeepaliveTopic) {
    WriteConfig(LogPath(), "1", "iomanager");
    ASSERT_TRUE(Run({"-c", Config()}, "/usr/sbin/iomanager")) << m_sandbox.Diagnostics();
    ASSERT_TRUE(WaitForLog("[INFO]", "------IO Manager------")) << m_sandbox.Diagnostics();
    EXPECT_TRUE(m_sandbox.WaitForBusMessage("component/keepalive/iomanager", "keepalive", 30s))
        << m_sandbox.Diagnostics();
}

TEST_F(FrontpanelDaemonTest, FirstPassSetsTheLedsAndKeepalivesFollowEveryPeriod) {
    StartDaemon("1");
    EXPECT_EQ(CountLog("[INFO]", "Start keepalive timer"), 1);
    ASSERT_TRUE(WaitFor([&] { return m_sandbox.BusPayloads(kKeepaliveTopic).size() >= 3; }, 30s))
        << m_sandbox.Diagnostics();
    const std::regex keepalive(
        R"(\{"cmd":"status","objects":\[\{"data":\[\],"type":"keepalive"\}\],)"
        R"("reqid":"[0-9A-Za-z]{15}","source":""\})");
    for (const auto& payload : m_sandbox.BusPayloads(kKeepaliveTopic)) {
        EXPECT_TRUE(std::regex_match(payload, keepalive)) << payload;
    }
}

TEST_F(FrontpanelDaemonTest, LedCodesFromTheBusReachTheLines) {
    StartDaemon();
    const struct {
        const char* code;
        int position;
        int value;
    } kCases[] = {
        {"23", 2, 0}, {"33", 3, 0}, {"43", 4, 0}, {"53", 5, 0}, {"21", 2, 1}, {"0000", 3, 1},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(m_sandbox.Publish("component/io/setting",
                                      SetCommand(c.code, "c" + std::to_string(++n))));
        EXPECT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(c.position), c.value, 20s))
            << m_sandbox.Diagnostics();
    }
}

TEST_F(FrontpanelDaemonTest, OtherCommandsAreRepublishedWithSourceIoAndTheirEchoIsDropped) {
    StartDaemon();
    const std::string get =
        R"({"cmd":"get","reqid":"g1","source":"cloud","objects":[{"type":"io","data":[]}]})";
    ASSERT_TRUE(m_sandbox.Publish("component/io/control", get));
    const auto echo = m_sandbox.WaitForBusMessage(kSettingTopic, R"("reqid":"g1")", 20s);
    ASSERT_TRUE(echo) << m_sandbox.Diagnostics();
    EXPECT_EQ(*echo,
              R"({"cmd":"get","objects":[{"data":[],"type":"io"}],"reqid":"g1","source":"io"})");
    // The echo reached the daemon before this code did.
    ASSERT_TRUE(m_sandbox.Publish("component/io/setting", SetCommand("23")));
    ASSERT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(2), 0, 20s)) << m_sandbox.Diagnostics();
    EXPECT_EQ(CountLog("[INFO]", "component/io/control <--: " + get), 1);
    EXPECT_EQ(CountLog("[INFO]", R"("reqid":"g1","source":"io"})"), 1)
        << "only the --> SERVER line";
    const auto payloads = m_sandbox.BusPayloads(kSettingTopic);
    EXPECT_EQ(std::count_if(payloads.begin(), payloads.end(),
                            [](const std::string& p) {
                                return p.find(R"("reqid":"g1")") != std::string::npos;
                            }),
              1)
        << "republished once, never again";
}

TEST_F(FrontpanelDaemonTest, MalformedEnvelopesAreLoggedAndDroppedWhileTheDaemonRunsOn) {
    StartDaemon();
    const struct {
        const char* name;
        std::string payload;
        const char* level;
        std::string text;  // the end of the logged message
    } kCases[] = {
        {"not JSON", "{oops", "[EROR]", "Received invalid message: {oops"},
        {"empty", "", "[EROR]", "Empty message"},
        {"cmd as object", R"({"cmd":{},"reqid":"r","objects":[{"type":"io","data":[]}]})", "[EROR]",
         "Type is not convertible to string"},
        // Past the reader's depth limit, short enough to be logged whole.
        {"deeply nested", std::string(1500, '[') + std::string(1500, ']'), "[EROR]",
         "Received invalid message: " + std::string(1500, '[') + std::string(1500, ']')},
        {"huge",
         R"({"cmd":"set","reqid":"h","objects":[{"type":"io","data":[{"event_code":")" +
             std::string(100000, '7') + R"("}]}]})",
         "[INFO]", ""},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int before = c.text.empty() ? 0 : CountLog(c.level, c.text);
        ASSERT_TRUE(m_sandbox.Publish("component/io/x", c.payload));
        if (!c.text.empty()) {
            EXPECT_TRUE(WaitForLog(c.level, c.text, before + 1)) << m_sandbox.Diagnostics();
        }
        // And the daemon still serves the bus.
        const int value = ++n % 2 == 1 ? 0 : 1;
        ASSERT_TRUE(
            m_sandbox.Publish("component/io/setting", SetCommand(value == 0 ? "33" : "31")));
        EXPECT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(3), value, 20s)) << m_sandbox.Diagnostics();
    }
    EXPECT_TRUE(m_sandbox.DaemonExits().empty()) << m_sandbox.Diagnostics();
}

TEST_F(FrontpanelDaemonTest, TheSecondShortPressSwitchesWifiOff) {
    StartDaemon();
    const auto press1 = Press(1);
    const auto release1 = Release();
    EXPECT_LT(release1.realtimeNs - press1.realtimeNs, 1000000000LL);
    EXPECT_TRUE(m_sandbox.StubCalls().empty());
    Press(2);
    ASSERT_TRUE(WaitForLog("[WARN]", "Turn off Wifi")) << m_sandbox.Diagnostics();
    ASSERT_TRUE(WaitFor([&] { return m_sandbox.StubCalls().size() >= 3; }, 20s))
        << m_sandbox.Diagnostics();
    Release();
    EXPECT_EQ(m_sandbox.StubCalls(), (std::vector<std::string>{"uci set wireless.radio0.disabled=1",
                                                               "uci commit wireless", "wifi"}));
}

TEST_F(FrontpanelDaemonTest, AHoldOfSixSecondsAsksForAccessPointMode) {
    StartDaemon();
    const auto press = Press(1);
    // LED 2 goes dark at stage 5.
    const long long stage5 = WaitForWrite(LedLine(2), 0, press.realtimeNs, 20s);
    ASSERT_GT(stage5, 0) << m_sandbox.Diagnostics();
    EXPECT_GE(stage5 - press.realtimeNs, 5000000000LL);
    const auto release = Release();
    EXPECT_LT(release.realtimeNs - press.realtimeNs, 7000000000LL);
    ASSERT_TRUE(WaitFor([&] { return NetworkCalls() == "EnableAPMode true\n"; }, 30s))
        << NetworkCalls() << m_sandbox.Diagnostics();
    EXPECT_TRUE(WaitForLog("[WARN]", "Mode AP"));
    EXPECT_EQ(CountLog("[WARN]", "Hold 5"), 1);
    EXPECT_TRUE(m_sandbox.StubCalls().empty());
}

TEST_F(FrontpanelDaemonTest, AHoldOfEightSecondsResetsTheNetworkThenTheDevice) {
    StartDaemon();
    const auto press = Press(1);
    // LED 3 goes dark at stage 7.
    const long long stage7 = WaitForWrite(LedLine(3), 0, press.realtimeNs, 20s);
    ASSERT_GT(stage7, 0) << m_sandbox.Diagnostics();
    EXPECT_GE(stage7 - press.realtimeNs, 7000000000LL);
    Release();
    ASSERT_TRUE(WaitFor([&] { return m_sandbox.StubCalls().size() >= 3; }, 30s))
        << m_sandbox.Diagnostics();
    EXPECT_EQ(NetworkCalls(), "ResetService\n");
    EXPECT_EQ(m_sandbox.StubCalls(), (std::vector<std::string>{"jffs2reset -y", "sync", "reboot"}));
    EXPECT_EQ(CountLog("[WARN]", "Mode Reset"), 1);
}

TEST_F(FrontpanelDaemonTest, AHoldOfTwentyFiveSecondsRestartsTheWebServer) {
    StartDaemon();
    const auto press = Press(1);
    ASSERT_TRUE(WaitForLog("[WARN]", "Hold 20", 1, 40s)) << m_sandbox.Diagnostics();
    // LED 3 lights again at stage 20.
    const long long stage7 = WaitForWrite(LedLine(3), 0, press.realtimeNs, 1s);
    const long long stage20 = WaitForWrite(LedLine(3), 1, stage7, 1s);
    ASSERT_GT(stage20, 0);
    EXPECT_GE(stage20 - press.realtimeNs, 20000000000LL);
    Release();
    ASSERT_TRUE(WaitFor([&] { return !m_sandbox.StubCalls().empty(); }, 30s))
        << m_sandbox.Diagnostics();
    EXPECT_EQ(m_sandbox.StubCalls(), (std::vector<std::string>{"/etc/init.d/uhttpd restart"}));
    EXPECT_EQ(CountLog("[WARN]", "Turn On Web zurari"), 1);
    EXPECT_EQ(NetworkCalls(), "");
}

TEST_F(FrontpanelDaemonTest, AHoldPastThirtyFiveSecondsStartsANewPress) {
    StartDaemon();
    const auto press = Press(1);
    ASSERT_TRUE(WaitForLog("[WARN]", "Hold 35", 1, 50s)) << m_sandbox.Diagnostics();
    // Still held: the next pass sees a new first press, with its feedback.
    ASSERT_TRUE(WaitForLog("[WARN]", "Pressed button 1 times!", 2, 10s)) << m_sandbox.Diagnostics();
    // Released at 38 s on the simulator's clock: stage 1 of the new press,
    // nothing to do.
    ASSERT_TRUE(WaitFor([&] { return NowNs() - press.realtimeNs >= 38000000000LL; }, 10s));
    const auto release = Release();
    EXPECT_GE(release.realtimeNs - press.realtimeNs, 38000000000LL);
    EXPECT_EQ(CountLog("[INFO]", "Do nothing"), 0);
    EXPECT_TRUE(m_sandbox.StubCalls().empty());
    EXPECT_EQ(NetworkCalls(), "");
    // The new press lasted more than a second, so the count is 1 again.
    Press(1);
}

TEST_F(FrontpanelDaemonTest, ABusCodeIsRefusedDuringAPressAndTheLedRestoredAfterIt) {
    StartDaemon();
    ASSERT_TRUE(m_sandbox.Publish("component/io/setting", SetCommand("23", "before")));
    ASSERT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(2), 0, 20s)) << m_sandbox.Diagnostics();
    Press(1);
    ASSERT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(2), 1, 20s)) << "press feedback";
    const int refused = CountLog("[WARN]", "Stand by");
    ASSERT_TRUE(m_sandbox.Publish("component/io/setting", SetCommand("24", "during")));
    ASSERT_TRUE(WaitForLog("[WARN]", "Stand by", refused + 1)) << m_sandbox.Diagnostics();
    EXPECT_EQ(Gpio().Value(kChipLeds, LedLine(2)), 1);
    Release();
    EXPECT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(2), 0, 20s)) << m_sandbox.Diagnostics();
}

TEST_F(FrontpanelDaemonTest, AfterABrokerRestartItReconnectsAndLedCodesWorkAgain) {
    StartDaemon();
    ASSERT_TRUE(m_sandbox.RestartBroker()) << m_sandbox.Diagnostics();
    // Lost while the daemon is not connected yet; sent until one gets through.
    int n = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            m_sandbox.Publish("component/io/setting",
                              SetCommand("43", "after" + std::to_string(++n)));
            return Gpio().WaitFor(kChipLeds, LedLine(4), 0, 1s);
        },
        90s))
        << m_sandbox.Diagnostics();
    EXPECT_TRUE(m_sandbox.DaemonExits().empty());
}

TEST_F(FrontpanelDaemonTest, WithoutItsButtonLineTheDaemonKeepsItsLedsAndBus) {
    m_extraEnv = {"GPIOSIM_FAIL=open:gpiochip1"};
    StartDaemon();
    EXPECT_EQ(CountLog("[EROR]", "Failed to open gpiochip."), 1);
    EXPECT_FALSE(Gpio().Requested(kChipButton, kButtonLine));
    ASSERT_TRUE(m_sandbox.Publish("component/io/setting", SetCommand("33")));
    EXPECT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(3), 0, 20s)) << m_sandbox.Diagnostics();
    EXPECT_TRUE(WaitForLog("[INFO]", "Acquire vora.korvane.io well-know name."))
        << m_sandbox.Diagnostics();
    EXPECT_TRUE(m_sandbox.DaemonExits().empty());
}

TEST_F(FrontpanelDaemonTest, WhenTheSystemBusGoesAwayTheFrontPanelKeepsWorking) {
    StartDaemon("1");
    ASSERT_TRUE(WaitForLog("[INFO]", "Acquire vora.korvane.io well-know name."))
        << m_sandbox.Diagnostics();
    ASSERT_TRUE(StopSystemBus()) << m_sandbox.Diagnostics();
    ASSERT_TRUE(WaitForLog("[INFO]", "Lost vora.korvane.io well-know name."))
        << m_sandbox.Diagnostics();

    ASSERT_TRUE(m_sandbox.Publish("component/io/setting", SetCommand("33", "after-bus")));
    EXPECT_TRUE(Gpio().WaitFor(kChipLeds, LedLine(3), 0, 20s)) << m_sandbox.Diagnostics();
    const size_t keepalives = m_sandbox.BusPayloads(kKeepaliveTopic).size();
    EXPECT_TRUE(WaitFor(
        [&] { return m_sandbox.BusPayloads(kKeepaliveTopic).size() >= keepalives + 2; }, 30s))
        << m_sandbox.Diagnostics();

    // A 6 s hold still gets its release action; with no bus to reach, the
    // network client is not made and the call fails.
    const auto press = Press(1);
    ASSERT_GT(WaitForWrite(LedLine(2), 0, press.realtimeNs, 20s), 0) << m_sandbox.Diagnostics();
    Release();
    EXPECT_TRUE(WaitForLog("[WARN]", "Mode AP")) << m_sandbox.Diagnostics();
    EXPECT_TRUE(WaitForLog("[EROR]", "Error, Can't connect to network dbus"))
        << m_sandbox.Diagnostics();
    EXPECT_EQ(NetworkCalls(), "");
    EXPECT_TRUE(m_sandbox.DaemonExits().empty()) << m_sandbox.Diagnostics();
}
