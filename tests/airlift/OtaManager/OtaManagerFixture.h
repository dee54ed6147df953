#pragma once

// The update manager in-process: a scripted update server on loopback, every
// shell line recorded (only the file steps inside the test's own directory
// run for real), a fake clock for the tick timers and the log captured.

#include <gtest/gtest.h>
#include <json/json.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "airlift/OtaManager/OtaManager.h"
#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "tests/airlift/ServerAnswers.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Firmware.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempDir.h"

namespace otatest {

extern const char* const kMac;
extern const char* const kApiKey;

// One "/ota/update-ota-status" request as the server got it.
struct Report {
    int status;
    int error;
    std::string message;
    std::string downloadId;
    std::string datetime;
};

using airlift_test::JsonAnswer;
using airlift_test::NoOffer;

Json::Value ParseJson(const std::string& text);
Json::Value TextAnswer(const std::string& body);
bool StartsWith(const std::string& text, const std::string& prefix);

class OtaManagerTest : public ::testing::Test {
protected:
    OtaManagerTest();
    ~OtaManagerTest() override;

    std::string RunPath() const { return m_dir.Path() + "/run/"; }
    std::string RomPath() const { return m_dir.Path() + "/rom"; }
    std::string ConfigPath() const { return m_dir.File("airlift.json"); }
    std::string InfoPath() const { return m_dir.File("version_info.json"); }
    std::string DownloadPath() const { return RunPath() + "download/firmware.bin"; }

    // The configuration: the firmware's version and the daemon's block.
    void WriteConfig(int versionNumber, const std::string& firmwareName,
                     const Json::Value& block = DefaultBlock());
    static Json::Value DefaultBlock();
    // Builds the manager on the configuration; `infoPath` null: no SetVersionInfo.
    std::unique_ptr<OtaManager> Make(const std::string* infoPath);
    std::unique_ptr<OtaManager> Make() {
        const std::string info = InfoPath();
        return Make(&info);
    }

    // Routes of the server: the defaults (device listed as KVR5, no offer,
    // reports accepted) with the routes of every call so far on top.
    void Serve(const Json::Value& routes = Json::Value(Json::objectValue));
    // An offer of version 13 ("fw-13", min id 4, download "dl-13") for `path` on the server.
    Json::Value Offer(const std::string& path, const std::string& checksum) const;
    // Puts `content` on the server under `path`; answers its MD5.
    std::string Host(const std::string& path, const std::string& content);
    // A signed application package whose update script writes `marker` into
    // the run path and exits with `exitCode`.
    static std::string AppPackage(const std::string& marker, int exitCode = 0);
    // A gzip'ed tar of `files` signed with the test key `key`, large enough
    // (over 2304 bytes) for the signature to cover only payload.
    static std::string SignedPackage(std::map<std::string, std::string> files,
                                     const std::string& key = "app");

    std::vector<testsupport::RecordedRequest> Requests(const std::string& path) const;
    std::vector<Report> Reports() const;
    // The manager's shell lines, without the file steps' own lines.
    std::vector<std::string> ManagerLines() const;
    // "key=value" of every version-file write, in order.
    std::vector<std::string> InfoWrites() const;
    Json::Value InfoFile() const;
    int LogCount(const std::string& level, const std::string& text) const;

    // Moves the fake clock on by `ms` and runs one pass of the main loop.
    void Pass(OtaManager& manager, long long ms);
    // Sets the exit status the shell answers for one line.
    void ShellAnswers(const std::string& line, int status) { m_shellStatus[line] = status; }

    testsupport::TempDir m_dir;
    testsupport::LogCapture m_log;
    testsupport::RecordingShell m_shell;
    testsupport::HttpTestServer m_server;
    testsupport::RefusingPort m_noBroker;
    testsupport::FakeClock m_clock;
    std::map<std::string, int> m_shellStatus;
    Json::Value m_routes = Json::Value(Json::objectValue);
    int m_hostedFiles = 0;
};

}  // namespace otatest
