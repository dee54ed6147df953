// The force-check command: its accepted shape, the refusals and when the
// force value is kept; and the command queue of the main loop.
#include <regex>

#include "airlift/Libraries/JsonMessage/JsonOTA/JsonOtaSet.h"
#include "tests/airlift/OtaManager/OtaManagerFixture.h"

using namespace otatest;

namespace {

JsonCommand Command(const std::string& data, const std::string& topic = "control") {
    return JsonCommand(topic, "set", "ota", ParseJson(data), 1, 4, "R1", -1);
}

std::string ForceCheck(int force, const std::string& mac = kMac) {
    return R"([{"cmd":"requestCheckUpdateOta","json_data":{"mac":")" + mac + R"("},"force":)" +
           std::to_string(force) + "}]";
}

class ForceCheckTest : public OtaManagerTest {
protected:
    // A manager that went through Initial and waits in the idle state.
    std::unique_ptr<OtaManager> Idle() {
        auto manager = Make();
        manager->Initial(nullptr);
        Pass(*manager, 0);
        m_server.ClearRequests();
        return manager;
    }
    std::vector<Json::Value> Checks() const {
        std::vector<Json::Value> bodies;
        for (const auto& request : Requests("/ota/check-update-ota")) {
            bodies.push_back(ParseJson(request.body));
        }
        return bodies;
    }
};

TEST(JsonOtaSetTest, StartsEmptyAndRefreshesToEmpty) {
    JsonOtaSet set;
    EXPECT_EQ(set.mac, "");
    EXPECT_EQ(set.force, -1);
    ASSERT_TRUE(set.Parse(ParseJson(ForceCheck(2, "11:22"))));
    EXPECT_EQ(set.mac, "11:22");
    EXPECT_EQ(set.force, 2);
    JsonMsgBase& base = set;
    base.Refresh();
    EXPECT_EQ(set.mac, "");
    EXPECT_EQ(set.force, -1);
}

TEST_F(ForceCheckTest, WhileIdleTheForceIsKeptAndAChecksRunsAtOnce) {
    auto manager = Idle();
    JsonCommand command = Command(ForceCheck(1));
    manager->Handle(command);

    EXPECT_EQ(LogCount("[CRIT]", "Received Force OTA!!"), 1);
    auto checks = Checks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]["force"], 1);

    // Every later check carries it too, until a command replaces it.
    Pass(*manager, 60000);
    checks = Checks();
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[1]["force"], 1);

    command = Command(ForceCheck(0, "00:00:00:00:00:01"));
    manager->Handle(command);
    Pass(*manager, 60000);
    checks = Checks();
    ASSERT_EQ(checks.size(), 4u);
    EXPECT_FALSE(checks[2].isMember("force"));
    EXPECT_FALSE(checks[3].isMember("force"));
}

TEST_F(ForceCheckTest, OutsideTheIdleStateTheCommandIsDroppedSilently) {
    // Before Initial the manager is not idle yet.
    auto manager = Make();
    JsonCommand command = Command(ForceCheck(1));
    const auto lines = m_log.Lines().size();
    manager->Handle(command);
    EXPECT_TRUE(Checks().empty());
    EXPECT_EQ(m_log.Lines().size(), lines);

    // Nor while a download is under way.
    const std::string md5 = Host("/fw/app.bin", AppPackage("ran"));
    Json::Value answers(Json::arrayValue);
    answers.append(JsonAnswer(Offer("/fw/app.bin", md5)));
    answers.append(JsonAnswer(NoOffer()));
    Json::Value route(Json::objectValue);
    route["POST /ota/check-update-ota"] = answers;
    Serve(route);
    manager->Initial(nullptr);
    ASSERT_FALSE(manager->IsIdle());
    m_server.ClearRequests();
    manager->Handle(command);
    EXPECT_TRUE(Checks().empty());
    EXPECT_EQ(LogCount("[CRIT]", "Received Force OTA!!"), 0);
}

TEST_F(ForceCheckTest, AnOfferFoundByTheCommandStartsOnlyTheDownload) {
    auto manager = Idle();
    const std::string md5 = Host("/fw/app.bin", AppPackage("ran"));
    Json::Value answers(Json::arrayValue);
    answers.append(JsonAnswer(Offer("/fw/app.bin", md5)));
    answers.append(JsonAnswer(NoOffer()));
    Json::Value route(Json::objectValue);
    route["POST /ota/check-update-ota"] = answers;
    Serve(route);

    JsonCommand command = Command(ForceCheck(0));
    manager->Handle(command);
    EXPECT_FALSE(manager->IsIdle());
    Pass(*manager, 0);
    Pass(*manager, 5000);
    EXPECT_EQ(LogCount("[INFO]", "Download successfully!"), 1);
    // The idle timer went with the switch: no check for a whole interval.
    Pass(*manager, 60000);
    EXPECT_EQ(LogCount("[DBUG]", "IDLE STATE"), 2);  // Initial's and the command's
}

TEST_F(ForceCheckTest, CommandsOfAnotherShapeAreRefusedWithTwoErrorLines) {
    const struct {
        const char* name;
        std::string data;
        const char* reason;  // start of the first EROR line's text
    } kCases[] = {
        {"no element", "[]", "[exception] Empty array thread ["},
        {"no force", R"([{"cmd":"requestCheckUpdateOta","json_data":{"mac":"m"}}])",
         "[exception] Invalid OTA command thread ["},
        {"no cmd", R"([{"json_data":{"mac":"m"},"force":1}])",
         "[exception] Invalid OTA command thread ["},
        {"other case", R"([{"cmd":"RequestCheckUpdateOta","json_data":{"mac":"m"},"force":1}])",
         "[exception] Invalid OTA command thread ["},
        {"no mac", R"([{"cmd":"requestCheckUpdateOta","json_data":{},"force":1}])",
         "[exception] Invalid OTA command thread ["},
        {"force as text",
         R"([{"cmd":"requestCheckUpdateOta","json_data":{"mac":"m"},"force":"1"}])", ""},
        {"mac an array", R"([{"cmd":"requestCheckUpdateOta","json_data":{"mac":[1]},"force":1}])",
         ""},
        {"json_data a number", R"([{"cmd":"requestCheckUpdateOta","json_data":3,"force":1}])", ""},
        {"element a number", "[5]", ""},
        {"valid one second", R"([{"cmd":"x"},)" + ForceCheck(1).substr(1),
         "[exception] Invalid OTA command thread ["},
    };
    auto manager = Idle();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        JsonCommand command = Command(c.data);
        const auto errors = m_log.Find("[EROR]", "").size();
        try {
            manager->Handle(command);
            ADD_FAILURE() << "accepted";
        } catch (const libX::utils::ExceptionInvalidArg& e) {
            EXPECT_TRUE(std::regex_match(
                e.what(), std::regex(R"(\[invalid arg\] \$control-set-ota\(\.\.\.\)\$end thread )"
                                     R"(\[-?\d+\] at \[OtaManager\.cpp\] line \[\d+\])")))
                << e.what();
        }
        const auto lines = m_log.Find("[EROR]", "");
        ASSERT_EQ(lines.size(), errors + 1);
        EXPECT_NE(lines.back().find("JsonOtaSet.h"), std::string::npos) << lines.back();
        const std::string text = lines.back().substr(lines.back().find("] ") + 2);
        EXPECT_EQ(text.rfind(c.reason, 0), 0u) << text;
        if (*c.reason != '\0') {
            EXPECT_TRUE(
                std::regex_search(text, std::regex(R"( at \[JsonOtaSet\.h\] line \[\d+\]$)")))
                << text;
        }
        EXPECT_TRUE(Checks().empty());
        EXPECT_EQ(LogCount("[CRIT]", "Received Force OTA!!"), 0);
    }
}

TEST_F(ForceCheckTest, TheMainLoopHandlesEveryQueuedCommandAndLogsTheRefusals) {
    auto manager = Idle();
    JsonCommand wrong = Command("[]", "");
    JsonCommand good = Command(ForceCheck(3));
    JsonCommand notJson = Command("[]");
    notJson.SetData(std::string("{not json"));

    manager->RecvJsonCommand(notJson);
    EXPECT_EQ(LogCount("[WARN]", "wrong json"), 1);
    manager->RecvJsonCommand(good);
    manager->RecvJsonCommand(good);
    manager->Process();
    EXPECT_EQ(Checks().size(), 2u);

    // A refused command costs itself alone: the one behind it runs in the same pass.
    manager->RecvJsonCommand(wrong);
    manager->RecvJsonCommand(good);
    manager->Process();
    EXPECT_EQ(Checks().size(), 3u);
    const auto errors = m_log.Find("[EROR]", "");
    ASSERT_GE(errors.size(), 2u);
    EXPECT_NE(errors[errors.size() - 2].find("] [exception] Empty array thread ["),
              std::string::npos);
    EXPECT_NE(errors.back().find("] [invalid arg] $-set-ota(...)$end thread ["), std::string::npos)
        << errors.back();
    EXPECT_EQ(Checks().back()["force"], 3);
}

}  // namespace
