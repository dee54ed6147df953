// The airlift binary through whole update cycles inside a device sandbox:
// a private broker, the scripted update server on the sandbox's loopback, and
// recording stubs in place of reboot, sysupgrade and the init scripts. A
// reboot of the device is played by the sandbox killing and restarting the
// daemon.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>

#include "tests/airlift/AirliftServerFixture.h"
#include "tests/support/Firmware.h"

using namespace airlift_test;
using namespace std::chrono_literals;

namespace {

class AirliftUpdateCycleTest : public AirliftServerFixture {};

TEST_F(AirliftUpdateCycleTest, AnApplicationUpdateIsInstalledRebootedIntoAndReported) {
    // The package's script installs the new configuration (firmware 13) and
    // leaves a trace in the shared work directory.
    WriteFile(m_sandbox.File("airlift-13.json"), ConfigText(13));
    const std::string script = "cp '" + m_sandbox.File("airlift-13.json") + "' '" + Config() +
                               "'\necho installed >> '" + m_sandbox.File("installed") + "'\n";
    const std::string package = testsupport::SignFirmware(
        testsupport::MakeTarGz({{"update/script_update.sh", script},
                                {"update/filler.bin", testsupport::IncompressibleBytes(4096)}}),
        testsupport::TestPrivateKey("app"));
    WriteFile(m_sandbox.File("app.bin"), package);

    Json::Value offer = NoOffer();
    offer["data"]["version_number"] = 13;
    offer["data"]["version_name"] = "fw-13";
    offer["data"]["version_min_id"] = 4;
    offer["data"]["download_id"] = "dl-13";
    offer["data"]["link"] = Url("/fw/app.bin");
    offer["data"]["checksum"] = testsupport::Md5Hex(package);
    Json::Value checks(Json::arrayValue);
    checks.append(JsonAnswer(offer));
    checks.append(JsonAnswer(NoOffer()));
    WriteScript(checks);
    WriteFile(Config(), ConfigText(12));
    WriteFile(Info(), "{}\n");

    ASSERT_TRUE(Run("")) << m_sandbox.Diagnostics();
    // The device reboots by restarting the daemon.
    m_sandbox.SetStubHook("reboot", "kill -USR1 1");

    // Connect (10 s), Initial (+15 s), download (+5 s), install (+5 s).
    ASSERT_TRUE(WaitForStubCall("reboot", 90s)) << m_sandbox.Diagnostics();
    EXPECT_EQ(ReadFile(m_sandbox.File("installed")), "installed\n");

    // After the restart: the success report for the download that was installed.
    ASSERT_TRUE(WaitForReports(2, 90s)) << m_sandbox.Diagnostics();
    EXPECT_EQ(Reports(), (std::vector<std::string>{"1,0,Start Download new firmware,dl-13",
                                                   "2,0,Upgrade successfully,dl-13"}));
    ASSERT_TRUE(testsupport::WaitFor([&] { return InfoFile()["updated"] == false; }, 10s));
    const Json::Value info = InfoFile();
    EXPECT_EQ(info["version_number"], 13);
    EXPECT_EQ(info["version_name"], "fw-13");
    EXPECT_EQ(info["version_min_id"], 4);
    EXPECT_EQ(info["download_id"], "dl-13");
    EXPECT_EQ(info["updating"], false);

    // And the next check goes out with the new version.
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return Requests("/ota/check-update-ota").size() >= 2; }, 30s));
    Json::Value body;
    Json::Reader().parse(Requests("/ota/check-update-ota")[1]["body"].asString(), body, false);
    EXPECT_EQ(body["version_number"], 13);
    EXPECT_EQ(body["version_name"], "fw-13");

    const auto calls = m_sandbox.StubCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reboot"), 1) << m_sandbox.Diagnostics();
    for (const std::string& call : calls) {
        EXPECT_EQ(call.find("sysupgrade"), std::string::npos) << call;
    }
    EXPECT_EQ(m_sandbox.DaemonExits().size(), 1u) << "only the reboot ended a run";
    EXPECT_EQ(m_sandbox.DaemonOutput().find("Sanitizer"), std::string::npos)
        << m_sandbox.DaemonOutput();
    EXPECT_EQ(ReadFile(LogPath()).find("TESTKEY0123456789ABC"), std::string::npos);
}

TEST_F(AirliftUpdateCycleTest, AnInterruptedUpgradeIsReportedRestoredAndRebooted) {
    const std::string script = "echo restored >> '" + m_sandbox.File("restored") + "'\n";
    WriteFile(
        m_sandbox.File("fw-12.pkg"),
        testsupport::SignFirmware(
            testsupport::MakeTarGz({{"fw-12/script_update.sh", script},
                                    {"fw-12/filler.bin", testsupport::IncompressibleBytes(4096)}}),
            testsupport::TestPrivateKey("app")));
    WriteScript(JsonAnswer(NoOffer()));
    WriteFile(Config(), ConfigText(12));
    WriteFile(Info(), R"({"version_number":12,"version_name":"fw-12","download_id":"dl-13",)"
                      R"("updating":true,"updated":false})");

    ASSERT_TRUE(Run("cp '" + m_sandbox.File("fw-12.pkg") + "' /rom/Backup/fw-12"))
        << m_sandbox.Diagnostics();
    m_sandbox.SetStubHook("reboot", "kill -USR1 1");

    ASSERT_TRUE(WaitForStubCall("reboot", 90s)) << m_sandbox.Diagnostics();
    EXPECT_EQ(ReadFile(m_sandbox.File("restored")), "restored\n");
    EXPECT_EQ(Reports(), (std::vector<std::string>{"3,5,Upgrade FW failed,dl-13"}));
    EXPECT_TRUE(Requests("/ota/check-update-ota").empty());
    EXPECT_EQ(InfoFile()["updating"], false);

    // The restarted daemon finds nothing to repair and goes on to its checks.
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return !Requests("/ota/check-update-ota").empty(); }, 90s))
        << m_sandbox.Diagnostics();
    EXPECT_EQ(Reports().size(), 1u);
    const auto calls = m_sandbox.StubCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reboot"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "/etc/init.d/warderd start"), 1);
    EXPECT_EQ(m_sandbox.DaemonOutput().find("Sanitizer"), std::string::npos)
        << m_sandbox.DaemonOutput();
    for (const std::string& call : calls) {
        EXPECT_EQ(call.find("sysupgrade"), std::string::npos) << call;
    }
}

TEST_F(AirliftUpdateCycleTest, ARestoreNeverRunsAPackageThatNoBuiltInKeyVerifies) {
    // As measured once: a signed package named "firmware.bin" was installed,
    // then an unsigned one was left where downloads used to go by a daemon
    // that ended with "updating" true.
    const std::string script = "echo ran >> '" + m_sandbox.File("ran") + "'\n";
    WriteFile(m_sandbox.File("unsigned.pkg"),
              testsupport::MakeTarGz(
                  {{"firmware.bin/script_update.sh", script},
                   {"firmware.bin/filler.bin", testsupport::IncompressibleBytes(4096)}}) +
                  testsupport::IncompressibleBytes(256, 5));
    WriteScript(JsonAnswer(NoOffer()));
    WriteFile(Config(), ConfigText(12));
    WriteFile(Info(), R"({"version_number":12,"version_name":"firmware.bin",)"
                      R"("download_id":"dl-13","updating":true,"updated":false})");

    ASSERT_TRUE(Run("cp '" + m_sandbox.File("unsigned.pkg") + "' /opt/airlift/run/firmware.bin"))
        << m_sandbox.Diagnostics();
    ASSERT_TRUE(WaitForStubCall("reboot", 90s)) << m_sandbox.Diagnostics();

    EXPECT_FALSE(std::filesystem::exists(m_sandbox.File("ran")));
    EXPECT_EQ(Reports(), (std::vector<std::string>{"3,5,Upgrade FW failed,dl-13",
                                                   "3,4,Restore failed!,dl-13"}));
    EXPECT_NE(ReadFile(LogPath()).find("Restore package firmware.bin not verified"),
              std::string::npos);
    EXPECT_EQ(InfoFile()["updating"], false);
    EXPECT_EQ(m_sandbox.DaemonOutput().find("Sanitizer"), std::string::npos)
        << m_sandbox.DaemonOutput();
}

}  // namespace

namespace {

TEST_F(AirliftUpdateCycleTest, AForceCheckOnTheBusAsksTheServerAtOnceWithItsForce) {
    WriteScript(JsonAnswer(NoOffer()));
    WriteFile(Config(), ConfigText(12));
    WriteFile(Info(), "{}\n");
    ASSERT_TRUE(Run("")) << m_sandbox.Diagnostics();

    // Idle after Initial's first check (about 25 s after the start).
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return Requests("/ota/check-update-ota").size() == 1; }, 90s))
        << m_sandbox.Diagnostics();
    const std::string command =
        R"({"cmd":"set","reqid":"F1","source":"cloud","objects":[{"type":"ota","data":[)"
        R"({"cmd":"requestCheckUpdateOta","json_data":{"mac":"any"},"force":1}]}]})";
    ASSERT_TRUE(m_sandbox.Publish("component/ota/control", command));

    // The next scheduled check is a minute away: this one is the command's.
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return Requests("/ota/check-update-ota").size() == 2; }, 20s))
        << m_sandbox.Diagnostics();
    Json::Value body;
    Json::Reader().parse(Requests("/ota/check-update-ota")[1]["body"].asString(), body, false);
    EXPECT_EQ(body["force"], 1);
    EXPECT_NE(ReadFile(LogPath()).find("] Received Force OTA!!\n"), std::string::npos);
    EXPECT_TRUE(m_sandbox.DaemonExits().empty()) << m_sandbox.Diagnostics();
}

}  // namespace
