// The airlift binary as a process inside a device sandbox.
#include "tests/airlift/AirliftServerFixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <unistd.h>

using namespace airlift_test;
using namespace std::chrono_literals;

namespace {

// Start-up of the daemon without the update server: its own options and
// configuration.
class AirliftDaemonTest : public AirliftServerFixture {
protected:
    // A configuration whose daemon block logs to `logFile`; `keepalive` is the
    // JSON text of "component_keepalive".
    void WriteConfig(const std::string& logFile, const std::string& keepalive = "10") {
        WriteFile(Config(), std::string(R"({"macaddr": ")") + kMac + R"(",
            "component_keepalive": )" +
                                keepalive + R"(,
            "main_component": {"airlift": {
                "LogFile": ")" + logFile +
                                R"(",
                "url_base": ")" + Url("") + R"(",
                "InstallPath": "/opt/airlift",
                "RunPath": "/opt/airlift/run"}}})");
        WriteFile(Info(), "{}\n");
    }

    bool Run(std::vector<std::string> args) {
        DeviceSandbox::Options options;
        options.command = {AIRLIFT_BINARY};
        options.command.insert(options.command.end(), args.begin(), args.end());
        options.setup = "mkdir -p /opt/airlift/run";
        return m_sandbox.Start(options);
    }
};

}  // namespace

TEST_F(AirliftDaemonTest, StartsWithTheBannerAndPublishesAKeepaliveAtOnce) {
    WriteConfig(LogPath());
    ASSERT_TRUE(Run({"-c", Config(), "-o", Info()})) << m_sandbox.Diagnostics();

    ASSERT_TRUE(m_sandbox.WaitForFileText(LogPath(), "] VORA PRODUCTION\n", 30s))
        << m_sandbox.Diagnostics();
    const std::string log = ReadFile(LogPath());
    const auto run = log.find("] Run airlift - Version 3\n");
    ASSERT_NE(run, std::string::npos) << log;
    EXPECT_LT(run, log.find("] VORA PRODUCTION\n"));

    // The period is 10 s, so a keepalive within 8 s of the start is the first one.
    const auto keepalive = m_sandbox.WaitForBusMessage("component/keepalive/airlift", "status", 8s);
    ASSERT_TRUE(keepalive) << m_sandbox.Diagnostics();
    EXPECT_TRUE(std::regex_match(
        *keepalive,
        std::regex(R"(\{"cmd":"status","objects":\[\{"data":\[\],"type":"keepalive"\}\],)"
                   R"("reqid":"[0-9A-Za-z]{15}","source":""\})")))
        << *keepalive;
    EXPECT_TRUE(m_sandbox.DaemonExits().empty()) << m_sandbox.Diagnostics();
}

TEST_F(AirliftDaemonTest, WithoutAVersionInfoPathItSaysSoAndStopsBeforeAnythingStarts) {
    WriteConfig(LogPath());
    const std::string help = "set -c /path/configfile\nset -o /path/infofile\n";
    const struct {
        std::vector<std::string> args;
        std::string output;
    } kCases[] = {
        {{"-c", Config()}, "No version info file\n"},
        {{"-h"}, help + "No version info file\n"},
        {{"-c", Config(), "-o", ""}, "No version info file\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ASSERT_TRUE(Run(c.args)) << m_sandbox.Diagnostics();
        const auto status = m_sandbox.WaitForDaemonExit(30s);
        ASSERT_TRUE(status) << m_sandbox.Diagnostics();
        EXPECT_NE(*status, 0);
        EXPECT_EQ(m_sandbox.DaemonOutput(), c.output);
        EXPECT_NE(access(LogPath().c_str(), F_OK), 0) << "the log was opened";
        // Nothing reached the bus either.
        EXPECT_TRUE(m_sandbox.BusPayloads("component/keepalive/airlift").empty());
        m_sandbox.Stop();
    }
}

TEST_F(AirliftDaemonTest, HelpPrintsTheOptionsAndTheDaemonStartsAnyway) {
    WriteConfig(LogPath());
    ASSERT_TRUE(Run({"-h", "-o", Info(), "-c", Config()})) << m_sandbox.Diagnostics();
    ASSERT_TRUE(m_sandbox.WaitForFileText(LogPath(), "] VORA PRODUCTION\n", 30s))
        << m_sandbox.Diagnostics();
    EXPECT_EQ(m_sandbox.DaemonOutput().rfind("set -c /path/configfile\nset -o /path/infofile\n", 0),
              0u)
        << m_sandbox.DaemonOutput();
    EXPECT_TRUE(m_sandbox.DaemonExits().empty());
}

TEST_F(AirliftDaemonTest, StartUpFailuresAreWrittenToStandardOutputWithStatus255) {
    const struct {
        const char* name;
        std::string logFile;
        const char* keepalive;
        bool withConfig;
        const char* message;
    } kCases[] = {
        {"log directory missing", m_sandbox.File("no/such/dir.log"), "10", true,
         "create log file error"},
        {"keepalive as text", LogPath(), R"("30")", true, "not convertible to Int"},
        {"no configuration path", LogPath(), "10", false, "No configuration file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteConfig(c.logFile, c.keepalive);
        std::vector<std::string> args = {"-o", Info()};
        if (c.withConfig) {
            args.insert(args.end(), {"-c", Config()});
        }
        ASSERT_TRUE(Run(args)) << m_sandbox.Diagnostics();
        EXPECT_EQ(m_sandbox.WaitForDaemonExit(30s), 255) << m_sandbox.Diagnostics();
        EXPECT_NE(m_sandbox.DaemonOutput().find(c.message), std::string::npos)
            << m_sandbox.DaemonOutput();
        EXPECT_TRUE(m_sandbox.BusPayloads("component/keepalive/airlift").empty());
        m_sandbox.Stop();
    }
}

TEST_F(AirliftDaemonTest, BusCommandsAreReadAndTheDevicesOwnAreIgnored) {
    WriteConfig(LogPath());
    ASSERT_TRUE(Run({"-c", Config(), "-o", Info()})) << m_sandbox.Diagnostics();
    // Subscribed once the keepalive went out? Not necessarily: publish until seen.
    const std::string own = std::string(R"({"cmd":"own","reqid":"R0","source":")") + kMac +
                            R"(","objects":[{"type":"ota","data":[]}]})";
    const std::string other =
        R"({"cmd":"set","reqid":"R1","source":"cloud","objects":[{"type":"ota","data":[1]}]})";
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            m_sandbox.Publish("component/ota/control", own);
            m_sandbox.Publish("component/ota/control", other);
            return m_sandbox.WaitForFileText(LogPath(), "OtaManager <-- MASTER: " + other, 500ms);
        },
        30s))
        << m_sandbox.Diagnostics();
    EXPECT_EQ(ReadFile(LogPath()).find("\"own\""), std::string::npos);
}
