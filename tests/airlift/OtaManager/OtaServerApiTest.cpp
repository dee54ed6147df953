// The installed-version record and the update-server requests of the manager.
#include <ctime>
#include <regex>
#include <set>

#include "common/Sources/JsonCommand/CompactJson.h"
#include "tests/airlift/OtaManager/OtaManagerFixture.h"

using namespace otatest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// ------------------------------------------------------------ version record

class VersionInfoTest : public OtaManagerTest {
protected:
    // What the manager sends as the installed version.
    Json::Value CheckBody(OtaManager& manager) {
        m_server.ClearRequests();
        manager.SendCheckOta();
        const auto checks = Requests("/ota/check-update-ota");
        return checks.empty() ? Json::Value() : ParseJson(checks.back().body);
    }
};

TEST_F(VersionInfoTest, TheFirmwareVersionReplacesAMissingNameOrAHigherNumber) {
    const struct {
        const char* name;
        const char* file;  // null: no version-info file
        int firmwareNumber;
        const char* firmwareName;
        bool written;
        int number;  // installed afterwards
        const char* versionName;
    } kCases[] = {
        {"first start", nullptr, 10, "fw-10", true, 10, "fw-10"},
        {"empty file", "", 10, "fw-10", true, 10, "fw-10"},
        {"file higher", R"({"version_number":12,"version_name":"fw-12"})", 10, "fw-10", true, 10,
         "fw-10"},
        {"firmware higher", R"({"version_number":12,"version_name":"fw-12"})", 14, "fw-14", false,
         12, "fw-12"},
        {"equal", R"({"version_number":12,"version_name":"fw-12"})", 12, "fw-12x", false, 12,
         "fw-12"},
        {"equal, no name", R"({"version_number":12,"version_name":""})", 12, "fw-12", true, 12,
         "fw-12"},
        {"firmware lower, no name", R"({"version_number":12})", 9, "fw-9", true, 9, "fw-9"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::remove(InfoPath().c_str());
        if (c.file != nullptr) {
            WriteFile(InfoPath(), c.file);
        }
        WriteConfig(c.firmwareNumber, c.firmwareName);
        const std::string before = ReadFile(InfoPath());
        auto manager = Make();

        if (c.written) {
            const Json::Value file = InfoFile();
            EXPECT_EQ(file["version_number"], c.firmwareNumber);
            EXPECT_EQ(file["version_name"], c.firmwareName);
        } else {
            EXPECT_EQ(ReadFile(InfoPath()), before);
        }
        const Json::Value sent = CheckBody(*manager);
        EXPECT_EQ(sent["version_number"], c.number);
        EXPECT_EQ(sent["version_name"], c.versionName);
        EXPECT_FALSE(manager->IsUpgraded());
        EXPECT_FALSE(manager->IsUpgrading());
    }
}

TEST_F(VersionInfoTest, AFirstStartWritesOnlyNumberAndNameInThatOrder) {
    WriteConfig(10, "fw-10");
    auto manager = Make();
    EXPECT_EQ(ReadFile(InfoPath()),
              "{\n   \"version_name\" : \"fw-10\",\n   \"version_number\" : 10\n}\n");
    EXPECT_EQ(InfoWrites(), (std::vector<std::string>{"version_number=10", "version_name=fw-10"}));
}

TEST_F(VersionInfoTest, FlagsDownloadIdAndMinimumIdComeFromTheFile) {
    const struct {
        bool updating, updated;
    } kCases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.updating) + std::to_string(c.updated));
        Json::Value file(Json::objectValue);
        file["version_number"] = 15;
        file["version_name"] = "fw-15";
        file["version_min_id"] = 3;
        file["download_id"] = "dl-7";
        file["updating"] = c.updating;
        file["updated"] = c.updated;
        file["kept"] = "member nobody names";
        WriteFile(InfoPath(), file.toStyledString());
        WriteConfig(10, "fw-10");
        auto manager = Make();

        EXPECT_EQ(manager->IsUpgrading(), c.updating);
        EXPECT_EQ(manager->IsUpgraded(), c.updated);
        // The reconciling rule touches number and name only.
        const Json::Value after = InfoFile();
        EXPECT_EQ(after["version_number"], 10);
        EXPECT_EQ(after["updating"], c.updating);
        EXPECT_EQ(after["updated"], c.updated);
        EXPECT_EQ(after["download_id"], "dl-7");
        EXPECT_EQ(after["kept"], "member nobody names");

        EXPECT_EQ(CheckBody(*manager)["version_min_id"], 3);
        m_server.ClearRequests();
        manager->SendUpdateOtaStatus(OTA_STATUS_SUCCESS, ERROR_NONE, "Upgrade successfully");
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(Reports()[0].downloadId, "dl-7");
    }
}

TEST_F(VersionInfoTest, AFileThatDoesNotConvertStopsTheStartUp) {
    const char* const kFiles[] = {
        R"({"version_number":"12","version_name":"fw-12"})",
        R"({"version_number":12,"version_name":"fw-12","updating":{}})",
        R"([1,2])",
    };
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        WriteFile(InfoPath(), file);
        EXPECT_THROW(Make(), std::exception);
    }
}

TEST_F(VersionInfoTest, APathOfBlanksOnlyStopsTheStartUp) {
    const std::string blanks = "   ";
    EXPECT_THROW(Make(&blanks), std::exception);
}

// ------------------------------------------------------------ interval

TEST_F(OtaManagerTest, TheCheckIntervalIsDrawnOnceFromTenToTheBound) {
    const struct {
        const char* name;
        Json::Value bound;  // null: key missing
        int low, high;
    } kCases[] = {
        {"missing", Json::Value(), 0, 0},
        {"zero", 0, 0, 0},
        {"five", 5, 5, 5},
        {"nine", 9, 9, 9},
        {"negative", -3, -3, -3},
        {"ten", 10, 10, 10},
        {"eleven", 11, 10, 11},
        {"sixty", 60, 10, 60},
    };
    const std::regex line(R"(\] random time: (-?\d+)$)");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Json::Value block = DefaultBlock();
        block.removeMember("random_time");
        if (!c.bound.isNull()) {
            block["random_time"] = c.bound;
        }
        WriteConfig(12, "fw-12", block);
        std::set<int> drawn;
        for (int i = 0; i < 8; ++i) {
            const auto before = m_log.Find("[DBUG]", "random time: ").size();
            Make(nullptr);
            const auto lines = m_log.Find("[DBUG]", "random time: ");
            ASSERT_EQ(lines.size(), before + 1);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(lines.back(), m, line)) << lines.back();
            drawn.insert(std::stoi(m[1]));
        }
        EXPECT_GE(*drawn.begin(), c.low);
        EXPECT_LE(*drawn.rbegin(), c.high);
    }
}

// ------------------------------------------------------------ requests

TEST_F(OtaManagerTest, EveryRequestSendsACompactSortedBodyAndTheFourHeaders) {
    Json::Value file(Json::objectValue);
    file["version_number"] = 12;
    file["version_name"] = "fw-12";
    file["version_min_id"] = 3;
    file["download_id"] = "dl-9";
    WriteFile(InfoPath(), file.toStyledString());
    auto manager = Make();

    manager->CheckTypeKvr5();
    manager->SendCheckOta();
    manager->SendRequestConvertKvt3(5);
    manager->SendUpdateOtaStatus(OTA_STATUS_FAILED, ERROR_CHECKSUM, "File not valid");

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    const std::string mac = kMac;
    EXPECT_EQ(requests[0].path, "/mac/get-lrn");
    EXPECT_EQ(requests[0].body, R"({"is_new":true,"mac":")" + mac + R"("})");
    EXPECT_EQ(requests[1].path, "/ota/check-update-ota");
    EXPECT_EQ(requests[1].body,
              R"({"info_firmware":"","mac":")" + mac +
                  R"(","version_min_id":3,"version_name":"fw-12","version_number":12})");
    EXPECT_EQ(requests[2].path, "/mac/convert");
    EXPECT_EQ(requests[2].body, R"({"mac":")" + mac + R"(","new_version":5})");
    EXPECT_EQ(requests[3].path, "/ota/update-ota-status");
    EXPECT_TRUE(std::regex_match(
        requests[3].body,
        std::regex(R"(\{"datetime":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.0","download_id":"dl-9",)"
                   R"("errorCode":1,"errorMessage":"File not valid","mac":")" +
                   mac + R"(","status":3\})")))
        << requests[3].body;

    for (const auto& request : requests) {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.method, "POST");
        std::vector<std::string> ours;
        for (const auto& header : request.headers) {
            if (StartsWith(header.first, "Content-Type") || StartsWith(header.first, "Accept") ||
                StartsWith(header.first, "X-Vora-")) {
                ours.push_back(header.first + ": " + header.second);
            }
        }
        EXPECT_EQ(ours, (std::vector<std::string>{
                            "Content-Type: application/json", "Accept: application/json",
                            std::string("X-Vora-Api-Key: ") + kApiKey, "X-Vora-Language: en-us"}));
    }

    // Request and answer are logged at CRIT; the key never is.
    EXPECT_EQ(LogCount("[CRIT]", "-> HTTP: " + m_server.BaseUrl() +
                                     "/ota/check-update-ota: " + requests[1].body + " "),
              1);
    EXPECT_EQ(LogCount("[CRIT]", "<- HTTP: "), 4);
    EXPECT_EQ(m_log.Text().find(kApiKey), std::string::npos);
}

TEST_F(OtaManagerTest, WithoutAnApiKeyTheKeyHeaderIsLeftOutAndTheGapLogged) {
    Json::Value block = DefaultBlock();
    block.removeMember("api_key");
    WriteConfig(12, "fw-12", block);
    auto manager = Make();
    EXPECT_EQ(LogCount("[WARN]", "No api_key configured"), 1);
    manager->SendCheckOta();
    const auto checks = Requests("/ota/check-update-ota");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_TRUE(checks[0].HeaderValues("X-Vora-Api-Key").empty());
    EXPECT_EQ(checks[0].HeaderValues("X-Vora-Language"), std::vector<std::string>{"en-us"});
}

TEST_F(OtaManagerTest, AnHttpsServerIsTrustedThroughTheConfiguredCaFileOnly) {
    testsupport::HttpTestServer::Options options;
    options.https = true;
    testsupport::HttpTestServer tls(options);
    for (const bool withCa : {false, true}) {
        SCOPED_TRACE(withCa ? "with ca_file" : "system trust store");
        Json::Value block = DefaultBlock();
        if (withCa) {
            block["ca_file"] = tls.CaFile();
        }
        WriteConfig(12, "fw-12", block);
        JsConfig::ResetInstance();
        std::string config = ConfigPath();
        JsConfig::SetFileConfigPath(config);
        const std::string url = tls.BaseUrl();
        OtaManager manager(url.c_str(), m_noBroker.Port(), kMac, 10);
        tls.ClearRequests();
        manager.SendRequestConvertKvt3(5);
        EXPECT_EQ(tls.Requests().size(), withCa ? 1u : 0u);
    }
}

TEST_F(OtaManagerTest, ACheckWithAForceValueSendsItFirst) {
    auto manager = Make();
    manager->Initial(nullptr);
    JsonCommand command(
        "control", "set", "ota",
        ParseJson(R"([{"cmd":"requestCheckUpdateOta","json_data":{"mac":"x"},"force":1}])"), 1, 4,
        "R1", -1);
    m_server.ClearRequests();
    manager->Handle(command);
    const auto checks = Requests("/ota/check-update-ota");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].body,
              std::string(R"({"force":1,"info_firmware":"","mac":")") + kMac +
                  R"(","version_min_id":0,"version_name":"fw-12","version_number":12})");
}

TEST_F(OtaManagerTest, TheDatetimeIsTheLocalTimeOfTheReport) {
    auto manager = Make();
    const time_t before = time(nullptr);
    manager->SendUpdateOtaStatus(OTA_STATUS_START, ERROR_NONE, "Start Download new firmware");
    const time_t after = time(nullptr);
    ASSERT_EQ(Reports().size(), 1u);
    std::set<std::string> expected;
    for (time_t t = before; t <= after; ++t) {
        struct tm local = {};
        localtime_r(&t, &local);
        char text[64];
        strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S.0", &local);
        expected.insert(text);
    }
    EXPECT_EQ(expected.count(Reports()[0].datetime), 1u) << Reports()[0].datetime;
}

TEST_F(OtaManagerTest, ABaseUrlEndingInASlashYieldsADoubleSlash) {
    JsConfig::ResetInstance();
    std::string config = ConfigPath();
    JsConfig::SetFileConfigPath(config);
    const std::string url = m_server.BaseUrl() + "/";
    OtaManager manager(url.c_str(), m_noBroker.Port(), kMac, 10);
    manager.SendRequestConvertKvt3(5);
    // The test server folds a leading "//" of the request path; the log shows the URL.
    ASSERT_EQ(m_server.Requests().size(), 1u);
    EXPECT_EQ(LogCount("[CRIT]", "-> HTTP: " + url + "/mac/convert: "), 1);
}

// ------------------------------------------------------------ answers

TEST_F(OtaManagerTest, ACheckAnswerIsAnOfferOnlyWithEverythingInPlace) {
    const std::string full =
        R"("data":{"version_number":13,"version_name":"fw-13","version_min_id":4,)"
        R"("download_id":"dl-new","link":"http://127.0.0.1:1/fw","checksum":"0123"})";
    const struct {
        const char* name;
        std::string answer;
        bool offered;
        bool jsonError;  // the answer's types are wrong: logged at EROR
    } kCases[] = {
        {"complete", R"({"success":true,"statusCode":200,)" + full + "}", true, false},
        {"non-zero success, 200.0", R"({"success":1,"statusCode":200.0,)" + full + "}", true,
         false},
        {"extra members", R"({"more":1,"success":true,"statusCode":200,)" + full + "}", true,
         false},
        {"empty data", R"({"success":true,"statusCode":200,"data":{}})", false, false},
        {"no checksum",
         R"({"success":true,"statusCode":200,"data":{"version_number":13,"version_name":"a",)"
         R"("version_min_id":4,"download_id":"dl-new","link":"l"}})",
         false, false},
        {"not successful", R"({"success":false,"statusCode":200,)" + full + "}", false, false},
        {"status 201", R"({"success":true,"statusCode":201,)" + full + "}", false, false},
        {"no status code", R"({"success":true,)" + full + "}", false, false},
        {"not JSON", "<html>502 Bad Gateway</html>", false, false},
        {"array", "[1]", false, false},
        {"empty", "", false, false},
        {"success as text", R"({"success":"true","statusCode":200,)" + full + "}", false, true},
        {"status code as text", R"({"success":true,"statusCode":"200",)" + full + "}", false, true},
        {"data as number", R"({"success":true,"statusCode":200,"data":5})", false, true},
        {"version as text",
         R"({"success":true,"statusCode":200,"data":{"version_number":"13","version_name":"a",)"
         R"("version_min_id":4,"download_id":"dl-new","link":"l","checksum":"c"}})",
         false, true},
        // Written after the download id: the offer must still not change at all.
        {"link as object",
         R"({"success":true,"statusCode":200,"data":{"version_number":13,"version_name":"a",)"
         R"("version_min_id":4,"download_id":"dl-new","link":{},"checksum":"c"}})",
         false, true},
    };
    WriteFile(InfoPath(), R"({"version_number":12,"version_name":"fw-12","download_id":"dl-old"})");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Json::Value route(Json::objectValue);
        route["POST /ota/check-update-ota"] = TextAnswer(c.answer);
        Serve(route);
        auto manager = Make();
        const auto errors = m_log.Find("[EROR]", "").size();
        m_server.ClearRequests();

        bool offered = false;
        EXPECT_NO_THROW(offered = manager->SendCheckOta());
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(m_log.Find("[EROR]", "").size() - errors, c.jsonError ? 1u : 0u);
        if (c.jsonError) {
            EXPECT_NE(m_log.Find("[EROR]", "").back().find("OtaManager.cpp"), std::string::npos)
                << "the EROR line comes from the manager";
        }

        // The offered record shows in the next report.
        manager->SendUpdateOtaStatus(OTA_STATUS_START, ERROR_NONE, "x");
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(Reports()[0].downloadId, c.offered ? "dl-new" : "dl-old");
    }
}

TEST_F(OtaManagerTest, TheDeviceIsKvr5WhenTheServerListsItsMacWithAnId) {
    const std::string mac = kMac;
    const struct {
        const char* name;
        std::string answer;
        bool kvr5;
        int kvLines;
        bool jsonError;
    } kCases[] = {
        {"listed", R"({"data":{"kvs":[{"mac":")" + mac + R"(","kv_id":3}]}})", true, 1, false},
        {"id null", R"({"data":{"kvs":[{"mac":")" + mac + R"(","kv_id":null}]}})", true, 1, false},
        {"second of three",
         R"({"data":{"kvs":[{"mac":"other","kv_id":1},{"mac":")" + mac +
             R"(","kv_id":2},{"mac":"x"}]}})",
         true, 2, false},
        {"lower case", R"({"data":{"kvs":[{"mac":"aa:bb:cc:dd:ee:ff","kv_id":3}]}})", false, 1,
         false},
        {"no id", R"({"data":{"kvs":[{"mac":")" + mac + R"("}]}})", false, 1, false},
        {"empty", R"({"data":{"kvs":[]}})", false, 0, false},
        {"object of entries", R"({"data":{"kvs":{"b":{"mac":")" + mac + R"(","kv_id":1},"a":{}}}})",
         true, 2, false},
        {"null entry", R"({"data":{"kvs":[null,{"mac":")" + mac + R"(","kv_id":1}]}})", true, 2,
         false},
        {"kvs a number", R"({"data":{"kvs":4}})", false, 0, false},
        {"no kvs", R"({"data":{}})", false, 0, false},
        {"no data", R"({"success":true})", false, 0, false},
        {"not JSON", "Service Unavailable", false, 0, false},
        {"entry a number", R"({"data":{"kvs":[7,{"mac":")" + mac + R"(","kv_id":1}]}})", false, 1,
         true},
        {"data a number", R"({"data":3})", false, 0, true},
        {"mac an array", R"({"data":{"kvs":[{"mac":[1],"kv_id":1}]}})", false, 1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Json::Value route(Json::objectValue);
        route["POST /mac/get-lrn"] = TextAnswer(c.answer);
        Serve(route);
        auto manager = Make();
        const auto kv = m_log.Find("[CRIT]", "KV: ").size();
        const auto errors = m_log.Find("[EROR]", "").size();

        bool kvr5 = false;
        EXPECT_NO_THROW(kvr5 = manager->CheckTypeKvr5());
        EXPECT_EQ(kvr5, c.kvr5);
        EXPECT_EQ(m_log.Find("[CRIT]", "KV: ").size() - kv, static_cast<size_t>(c.kvLines));
        EXPECT_EQ(m_log.Find("[EROR]", "").size() - errors, c.jsonError ? 1u : 0u);
    }
}

TEST_F(OtaManagerTest, AConversionNeedsSuccessStatusAndADataMember) {
    const struct {
        const char* name;
        const char* answer;
        bool converted;
        bool jsonError;
    } kCases[] = {
        {"data null", R"({"success":true,"statusCode":200,"data":null})", true, false},
        {"data anything", R"({"success":true,"statusCode":200,"data":"ok"})", true, false},
        {"no data", R"({"success":true,"statusCode":200})", false, false},
        {"failed", R"({"success":false,"statusCode":200,"data":null})", false, false},
        {"status 500", R"({"success":true,"statusCode":500,"data":null})", false, false},
        {"HTML", "<html><body>error</body></html>", false, false},
        {"success as text", R"({"success":"yes","statusCode":200,"data":null})", false, true},
        {"status an array", R"({"success":true,"statusCode":[200],"data":null})", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Json::Value route(Json::objectValue);
        route["POST /mac/convert"] = TextAnswer(c.answer);
        Serve(route);
        auto manager = Make();
        const auto errors = m_log.Find("[EROR]", "").size();
        bool converted = false;
        EXPECT_NO_THROW(converted = manager->SendRequestConvertKvt3(5));
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(m_log.Find("[EROR]", "").size() - errors, c.jsonError ? 1u : 0u);
    }
}

// The four server requests each fail, and none throws.
void ExpectEveryRequestFailsWithoutThrowing(OtaManager& manager) {
    bool result = true;
    EXPECT_NO_THROW(result = manager.CheckTypeKvr5());
    EXPECT_FALSE(result);
    result = true;
    EXPECT_NO_THROW(result = manager.SendCheckOta());
    EXPECT_FALSE(result);
    result = true;
    EXPECT_NO_THROW(result = manager.SendRequestConvertKvt3(5));
    EXPECT_FALSE(result);
    EXPECT_NO_THROW(manager.SendUpdateOtaStatus(OTA_STATUS_START, ERROR_NONE, "x"));
}

TEST_F(OtaManagerTest, AnAnswerNestedTooDeepToParseFailsEveryRequestWithoutThrowing) {
    // Past its depth limit JsonCpp's reader throws instead of answering false.
    const std::string deep = std::string(1200, '[') + std::string(1200, ']');
    const std::string answer = R"({"success":true,"statusCode":200,"data":)" + deep + "}";
    Json::Value route(Json::objectValue);
    for (const char* path :
         {"/mac/get-lrn", "/ota/check-update-ota", "/mac/convert", "/ota/update-ota-status"}) {
        route[std::string("POST ") + path] = TextAnswer(answer);
    }
    Serve(route);
    WriteFile(InfoPath(), R"({"version_number":12,"version_name":"fw-12","download_id":"dl-old"})");
    auto manager = Make();
    const auto errors = m_log.Find("[EROR]", "").size();

    ExpectEveryRequestFailsWithoutThrowing(*manager);

    const auto lines = m_log.Find("[EROR]", "");
    ASSERT_EQ(lines.size() - errors, 4u);
    for (size_t i = errors; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find("OtaManager.cpp"), std::string::npos) << lines[i];
    }
    // Nothing of the failed check was kept.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].downloadId, "dl-old");
}

TEST_F(OtaManagerTest, AnUnreachableServerFailsEveryRequestWithoutThrowing) {
    testsupport::RefusingPort refusing;
    JsConfig::ResetInstance();
    std::string config = ConfigPath();
    JsConfig::SetFileConfigPath(config);
    const std::string url = refusing.Url("");
    OtaManager manager(url.c_str(), m_noBroker.Port(), kMac, 10);
    EXPECT_FALSE(manager.CheckTypeKvr5());
    EXPECT_FALSE(manager.SendCheckOta());
    EXPECT_FALSE(manager.SendRequestConvertKvt3(5));
    EXPECT_NO_THROW(manager.SendUpdateOtaStatus(OTA_STATUS_START, ERROR_NONE, "x"));
    EXPECT_EQ(LogCount("[EROR]", "Fail to post"), 4);
}

}  // namespace

namespace {

TEST_F(OtaManagerTest, AnAnswerOverOneMebibyteFailsThatRequestAndNoOther) {
    // About 1 GiB, sent piece by piece: a whole offer, then blanks. Kept, its
    // first part would read as an offer.
    Json::Value huge(Json::objectValue);
    huge["body"] = libX::utils::CompactJson(Offer("/fw/image.bin", std::string(32, '0'))) + std::string(4096, ' ');
    huge["repeat"] = 262144;
    Json::Value checks(Json::arrayValue);
    checks.append(huge);
    checks.append(JsonAnswer(Offer("/fw/image.bin", std::string(32, '0'))));
    Json::Value route(Json::objectValue);
    route["POST /ota/check-update-ota"] = checks;
    for (const char* path : {"/mac/get-lrn", "/mac/convert", "/ota/update-ota-status"}) {
        route[std::string("POST ") + path] = huge;
    }
    Serve(route);
    auto manager = Make();

    ExpectEveryRequestFailsWithoutThrowing(*manager);
    EXPECT_EQ(LogCount("[EROR]", "Answer over 1048576 bytes: transfer aborted"), 4);
    EXPECT_EQ(LogCount("[EROR]", "Fail to post"), 4);

    // The next answer of a normal size is taken as ever.
    EXPECT_TRUE(manager->SendCheckOta());
}

}  // namespace
