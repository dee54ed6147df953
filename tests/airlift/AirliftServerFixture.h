#pragma once

// The airlift binary inside a device sandbox: a private broker, the scripted
// update server on the sandbox's loopback, and recording stubs in place of
// reboot, sysupgrade and the init scripts. A test program that uses it
// defines AIRLIFT_BINARY.
#include "tests/airlift/ServerAnswers.h"
#include "tests/support/DeviceSandbox.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace airlift_test {

using testsupport::DeviceSandbox;
using testsupport::ReadFile;
using testsupport::WriteFile;

const char* const kMac = "AA:BB:CC:00:11:22";
const int kServerPort = 18080;
const char* const kServerScript = TEST_SOURCE_DIR "/support/scripted_http_server.py";

class AirliftServerFixture : public ::testing::Test {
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
        Json::Value script(Json::objectValue);
        script["routes"]["POST /mac/get-lrn"] = JsonAnswer(Listing(kMac, 1));
        script["routes"]["POST /ota/update-ota-status"] = JsonAnswer(Accepted());
        script["routes"]["POST /ota/check-update-ota"] = checks;
        Json::Value file(Json::objectValue);
        file["body_file"] = m_sandbox.File("app.bin");
        script["routes"]["GET /fw/app.bin"] = file;
        WriteFile(m_sandbox.File("script.json"), script.toStyledString());
    }

    bool Run(const std::string& setup) {
        DeviceSandbox::Options options;
        if (!m_daemonEnv.empty()) {
            options.command = {"/usr/bin/env"};
            options.command.insert(options.command.end(), m_daemonEnv.begin(), m_daemonEnv.end());
        }
        options.command.insert(options.command.end(), {AIRLIFT_BINARY, "-c", Config(), "-o", Info()});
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
    // NAME=value settings for the daemon's environment.
    std::vector<std::string> m_daemonEnv;
};

}  // namespace airlift_test
