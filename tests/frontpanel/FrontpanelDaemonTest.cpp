// The frontpanel binary as a process inside a device sandbox: the GPIO
// simulator preloaded, a private broker, a private system bus with the fake
// network service, recording stubs for the device tools.
#include "tests/frontpanel/FrontpanelDaemonFixture.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <regex>
#include <signal.h>
#include <unistd.h>

using namespace frontpanel_test;

namespace {

class FrontpanelDaemonTest : public FrontpanelDaemonFixture {
protected:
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
