#include "tests/airlift/OtaManager/OtaManagerFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "common/Sources/JsonCommand/CompactJson.h"
#include "common/Sources/Timer/SysTemTimer.h"

using testsupport::ReadFile;
using testsupport::RecordingShell;
using testsupport::WriteFile;

namespace otatest {

const char* const kMac = "AA:BB:CC:DD:EE:FF";
// A test value in the form of a deployed key; never a real one.
const char* const kApiKey = "TESTKEY0123456789ABC";

Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    Json::Reader reader;
    if (!reader.parse(text, value, false)) {
        ADD_FAILURE() << "not JSON: " << text;
    }
    return value;
}

Json::Value TextAnswer(const std::string& body) {
    Json::Value answer(Json::objectValue);
    answer["body"] = body;
    return answer;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

OtaManagerTest::OtaManagerTest() {
    mkdir(RunPath().c_str(), 0755);
    mkdir(RomPath().c_str(), 0755);
    libX::utils::HardwareInfo::SetProgramName("airlift");
    libX::utils::HardwareInfo::SetRunPath(RunPath());
    WriteConfig(12, "fw-12");
    Serve();

    // Nothing of the device runs here: the file steps run for real, but only
    // on files below the test's directory; the ROM backup is the test's own.
    m_shell.SetResponder([this](const std::string& line) -> int {
        const std::string own = "'" + m_dir.Path() + "/";
        const bool fileStep = (StartsWith(line, "truncate -s -256 " + own) &&
                               line.find(";tar xvzf " + own) != std::string::npos) ||
                              StartsWith(line, "chmod -R 755 " + own) ||
                              StartsWith(line, "rm -rf " + own);
        if (fileStep && line.find("sysupgrade") == std::string::npos) {
            return std::system(line.c_str());
        }
        if (StartsWith(line, "cp -r '/rom/Backup/.' ")) {
            const std::string copy = "cp -r '" + RomPath() + "/.' '" + RunPath() + "'";
            return std::system(copy.c_str());
        }
        const auto it = m_shellStatus.find(line);
        return it == m_shellStatus.end() ? 0 : it->second;
    });
}

OtaManagerTest::~OtaManagerTest() {
    JsConfig::ResetInstance();
    // Process made this thread's one-second timer table; it outlives the manager.
    SysTemTimer::ResetInstance();
}

Json::Value OtaManagerTest::DefaultBlock() {
    Json::Value block(Json::objectValue);
    block["random_time"] = 1;
    block["api_key"] = kApiKey;
    return block;
}

void OtaManagerTest::WriteConfig(int versionNumber, const std::string& firmwareName,
                                 const Json::Value& block) {
    Json::Value config(Json::objectValue);
    config["macaddr"] = kMac;
    config["version_number"] = versionNumber;
    config["firmware_version"] = firmwareName;
    config["main_component"]["airlift"] = block;
    WriteFile(ConfigPath(), config.toStyledString());
}

std::unique_ptr<OtaManager> OtaManagerTest::Make(const std::string* infoPath) {
    JsConfig::ResetInstance();
    std::string config = ConfigPath();
    JsConfig::SetFileConfigPath(config);
    const std::string url = m_server.BaseUrl();
    std::unique_ptr<OtaManager> manager(new OtaManager(url.c_str(), m_noBroker.Port(), kMac, 10));
    if (infoPath != nullptr) {
        std::string path = *infoPath;
        manager->SetVersionInfo(path);
    }
    return manager;
}

Json::Value OtaManagerTest::Offer(const std::string& path, const std::string& checksum) const {
    Json::Value answer = NoOffer();
    Json::Value& data = answer["data"];
    data["version_number"] = 13;
    data["version_name"] = "fw-13";
    data["version_min_id"] = 4;
    data["download_id"] = "dl-13";
    data["link"] = m_server.Url(path);
    data["checksum"] = checksum;
    return answer;
}

void OtaManagerTest::Serve(const Json::Value& routes) {
    Json::Value script(Json::objectValue);
    Json::Value& all = script["routes"];
    all["POST /mac/get-lrn"] = JsonAnswer(airlift_test::Listing(kMac, 7));
    all["POST /mac/convert"] = JsonAnswer(airlift_test::Accepted());
    all["POST /ota/check-update-ota"] = JsonAnswer(NoOffer());
    all["POST /ota/update-ota-status"] = JsonAnswer(airlift_test::Accepted());
    // Later calls add to the routes of earlier ones.
    for (const std::string& name : routes.getMemberNames()) {
        m_routes[name] = routes[name];
    }
    for (const std::string& name : m_routes.getMemberNames()) {
        all[name] = m_routes[name];
    }
    m_server.SetScript(libX::utils::CompactJson(script));
}

std::string OtaManagerTest::Host(const std::string& path, const std::string& content) {
    const std::string file = m_dir.File("served" + std::to_string(++m_hostedFiles));
    WriteFile(file, content);
    Json::Value answer(Json::objectValue);
    answer["body_file"] = file;
    Json::Value route(Json::objectValue);
    route["GET " + path] = answer;
    Serve(route);
    return testsupport::Md5Hex(content);
}

std::string OtaManagerTest::AppPackage(const std::string& marker, int exitCode) {
    const std::string script = "echo ran >> \"$(dirname \"$0\")/../" + marker + "\"\nexit " +
                               std::to_string(exitCode) + "\n";
    return SignedPackage({{"update/script_update.sh", script}});
}

std::string OtaManagerTest::SignedPackage(std::map<std::string, std::string> files,
                                          const std::string& key) {
    const std::string top = files.begin()->first.substr(0, files.begin()->first.find('/'));
    files[top + "/filler.bin"] = testsupport::IncompressibleBytes(4096);
    return testsupport::SignFirmware(testsupport::MakeTarGz(files),
                                     testsupport::TestPrivateKey(key));
}

std::vector<testsupport::RecordedRequest> OtaManagerTest::Requests(const std::string& path) const {
    std::vector<testsupport::RecordedRequest> found;
    for (const auto& request : m_server.Requests()) {
        if (path.empty() || request.path == path) {
            found.push_back(request);
        }
    }
    return found;
}

std::vector<Report> OtaManagerTest::Reports() const {
    std::vector<Report> reports;
    for (const auto& request : Requests("/ota/update-ota-status")) {
        const Json::Value body = ParseJson(request.body);
        reports.push_back({body["status"].asInt(), body["errorCode"].asInt(),
                           body["errorMessage"].asString(), body["download_id"].asString(),
                           body["datetime"].asString()});
    }
    return reports;
}

std::vector<std::string> OtaManagerTest::ManagerLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : m_shell.Lines()) {
        if (StartsWith(line, "truncate -s -256 ") && line.find("sysupgrade") == std::string::npos) {
            continue;
        }
        if (StartsWith(line, "chmod -R 755 ")) {
            continue;
        }
        if (StartsWith(line, "rm -rf ") && line.find(".tar.gz'") != std::string::npos) {
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> OtaManagerTest::InfoWrites() const {
    std::vector<std::string> writes;
    const std::string mark = "SetValue key[";
    for (const std::string& line : m_log.Lines()) {
        const auto at = line.find(mark);
        if (at == std::string::npos) {
            continue;
        }
        const auto keyEnd = line.find("] value[", at);
        const std::string key = line.substr(at + mark.size(), keyEnd - at - mark.size());
        std::string value = line.substr(keyEnd + 8);
        if (!value.empty() && value.back() == ']') {
            value.pop_back();
        }
        writes.push_back(key + "=" + value);
    }
    return writes;
}

Json::Value OtaManagerTest::InfoFile() const { return ParseJson(ReadFile(InfoPath())); }

int OtaManagerTest::LogCount(const std::string& level, const std::string& text) const {
    return static_cast<int>(m_log.Find(level, text).size());
}

void OtaManagerTest::Pass(OtaManager& manager, long long ms) {
    m_clock.AdvanceMillis(ms);
    manager.Process();
}

}  // namespace otatest
