// The airlift binary through whole update cycles inside a device sandbox:
// a private broker, the scripted update server on the sandbox's loopback, and
// recording stubs in place of reboot, sysupgrade and the init scripts. A
// reboot of the device is played by the sandbox killing and restarting the
// daemon.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "common/Sources/JsonCommand/CompactJson.h"
#include "tests/support/DeviceSandbox.h"
#include "tests/support/Firmware.h"

using testsupport::DeviceSandbox;
using testsupport::ReadFile;
using testsupport::WriteFile;
using namespace std::chrono_literals;

namespace {

const char* const kMac = "AA:BB:CC:00:11:22";
const int kServerPort = 18080;
const char* const kServerScript = TEST_SOURCE_DIR "/support/scripted_http_server.py";

Json::Value Answer(const Json::Value& body) {
    Json::Value answer(Json::objectValue);
    answer["body"] = libX::utils::CompactJson(body);
    return answer;
}

class AirliftUpdateCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = DeviceSandbox::Unavailable();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
    }

    std::string Config() const { return m_sandbox.File("airlift.json"); }
    std::string Info() const { return m_sandbox.File("version_info.json"); }
    std::string LogPath() const { return m_sandbox.File("airlift.log"); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(kServerPort) + path;
    }

    // The configuration of a device that runs firmware `number`.
    std::string ConfigText(int number) const {
        Json::Value config(Json::objectValue);
        config["macaddr"] = kMac;
        config["component_keepalive"] = 10;
        config["version_number"] = number;
        config["firmware_version"] = "fw-" + std::to_string(number);
        Json::Value& block = config["main_component"]["airlift"];
        block["LogFile"] = LogPath();
        block["url_base"] = Url("");
        block["InstallPath"] = "/opt/airlift";
        block["RunPath"] = "/opt/airlift/run";
        block["random_time"] = 1;
        block["api_key"] = "TESTKEY0123456789ABC";
        return config.toStyledString();
    }

    // The server: the device is listed as KVR5, reports are accepted, and the
    // update check answers `checks` in turn (the last one repeats).
    void WriteScript(const Json::Value& checks) {
        Json::Value kv(Json::objectValue);
        kv["mac"] = kMac;
        kv["kv_id"] = 1;
        Json::Value listed(Json::objectValue);
        listed["data"]["kvs"].append(kv);
        Json::Value accepted(Json::objectValue);
        accepted["success"] = true;
        accepted["statusCode"] = 200;
        accepted["data"] = Json::Value();
        Json::Value script(Json::objectValue);
        script["routes"]["POST /mac/get-lrn"] = Answer(listed);
        script["routes"]["POST /ota/update-ota-status"] = Answer(accepted);
        script["routes"]["POST /ota/check-update-ota"] = checks;
        Json::Value file(Json::objectValue);
        file["body_file"] = m_sandbox.File("app.bin");
        script["routes"]["GET /fw/app.bin"] = file;
        WriteFile(m_sandbox.File("script.json"), script.toStyledString());
    }

    static Json::Value NoOffer() {
        Json::Value answer(Json::objectValue);
        answer["success"] = true;
        answer["statusCode"] = 200;
        answer["data"] = Json::Value(Json::objectValue);
        return answer;
    }

    bool Run(const std::string& setup) {
        DeviceSandbox::Options options;
        options.command = {AIRLIFT_BINARY, "-c", Config(), "-o", Info()};
        options.setup = "mkdir -p /opt/airlift/run /rom/Backup\n" + setup;
        options.server = std::string("exec /usr/bin/python3 ") + kServerScript + " --port " +
                         std::to_string(kServerPort) + " --port-file " +
                         m_sandbox.File("server.port") + " --script " +
                         m_sandbox.File("script.json") + " --requests-file " +
                         m_sandbox.File("requests.jsonl");
        options.serverPort = kServerPort;
        return m_sandbox.Start(options);
    }

    // Every request the server got, as parsed records.
    std::vector<Json::Value> Requests(const std::string& path) const {
        std::vector<Json::Value> found;
        std::istringstream in(ReadFile(m_sandbox.File("requests.jsonl")));
        std::string line;
        Json::Reader reader;
        while (std::getline(in, line)) {
            Json::Value record;
            if (reader.parse(line, record, false) && record["path"].asString() == path) {
                found.push_back(record);
            }
        }
        return found;
    }
    std::vector<std::string> Reports() const {
        std::vector<std::string> reports;
        Json::Reader reader;
        for (const Json::Value& record : Requests("/ota/update-ota-status")) {
            Json::Value body;
            reader.parse(record["body"].asString(), body, false);
            reports.push_back(std::to_string(body["status"].asInt()) + "," +
                              std::to_string(body["errorCode"].asInt()) + "," +
                              body["errorMessage"].asString() + "," +
                              body["download_id"].asString());
        }
        return reports;
    }
    bool WaitForReports(size_t count, std::chrono::milliseconds deadline) const {
        return testsupport::WaitFor([&] { return Reports().size() >= count; }, deadline);
    }
    bool WaitForStubCall(const std::string& call, std::chrono::milliseconds deadline) const {
        return testsupport::WaitFor(
            [&] {
                const auto calls = m_sandbox.StubCalls();
                return std::find(calls.begin(), calls.end(), call) != calls.end();
            },
            deadline);
    }
    Json::Value InfoFile() const {
        Json::Value info;
        Json::Reader reader;
        reader.parse(ReadFile(Info()), info, false);
        return info;
    }

    DeviceSandbox m_sandbox;
};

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
    checks.append(Answer(offer));
    checks.append(Answer(NoOffer()));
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
    WriteScript(Answer(NoOffer()));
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
    WriteScript(Answer(NoOffer()));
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
    WriteScript(Answer(NoOffer()));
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
