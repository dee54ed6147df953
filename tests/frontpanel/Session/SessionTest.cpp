// The bus connection in-process against a private broker: what it publishes,
// what it logs for each kind of message, and its id generator's lock.
#include "frontpanel/Session/Session.h"

#include "common/Sources/JsonCommand/JsonCommand.h"
#include "common/Sources/Timer/SysTemTimer.h"
#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttProbe.h"
#include "tests/support/ThreadState.h"
#include "tests/support/TempDir.h"
#include "tests/support/gpiosim/GpioSim.h"
#include "common/Sources/JsonConfigure/JsConfig.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

using testsupport::LogCapture;
using testsupport::MosquittoBroker;
using testsupport::MqttProbe;
using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

const char* const kSetting = "component/io/setting";

JsonCommand Command(const std::string& topic, const std::string& cmd, const std::string& type,
                    const std::string& data, const std::string& reqid = "r1") {
    Json::Value value;
    Json::Reader().parse(data, value, false);
    return JsonCommand(topic, cmd, type, value, 1, 4, reqid, -1);
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        libX::utils::HardwareInfo::SetProgramName("frontpanel");
        ASSERT_TRUE(m_broker.Start()) << m_broker.LogText();
        ASSERT_TRUE(m_probe.Connect(m_broker.Port()));
        ASSERT_TRUE(m_probe.Subscribe("component/#"));
        m_session = std::make_unique<Session>("127.0.0.1", m_broker.Port());
    }

    void TearDown() override {
        m_session.reset();
        // The client's reconnect check lives in this thread's timer table.
        SysTemTimer::ResetInstance();
    }

    // Payloads seen on `topic` so far.
    std::vector<std::string> Payloads(const std::string& topic) {
        std::vector<std::string> payloads;
        for (const auto& m : m_probe.Messages()) {
            if (m.topic == topic) {
                payloads.push_back(m.payload);
            }
        }
        return payloads;
    }

    bool WaitForPayload(const std::string& topic, const std::string& payload) {
        return WaitFor(
            [&] {
                for (const auto& p : Payloads(topic)) {
                    if (p == payload) {
                        return true;
                    }
                }
                return false;
            },
            20s);
    }

    LogCapture m_log;
    MosquittoBroker m_broker;
    MqttProbe m_probe;
    std::unique_ptr<Session> m_session;
};

// The main loop with the real IO object on the GPIO simulator. IO is built
// once per process and stays, as in the daemon; "component_keepalive" 0 fires
// the keepalive on every timer pass.
class SessionRunTest : public SessionTest {
protected:
    static void SetUpTestSuite() {
        static testsupport::TempDir dir;
        testsupport::WriteFile(dir.File("config.json"),
                               R"({"led_version": "v5", "component_keepalive": 0})");
        std::string path = dir.File("config.json");
        JsConfig::SetFileConfigPath(path);
        ASSERT_NE(JsConfig::GetInstance(), nullptr);
    }

    // Runs passes until `condition` holds; false after `deadline`.
    bool RunUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds deadline = 20s) {
        return WaitFor(
            [&] {
                m_session->Run();
                return condition();
            },
            deadline);
    }

    bool LedLine(unsigned int line, int value) {
        return gpiosim::Value("gpiochip0", line) == value;
    }

    // Waits until the client is subscribed: a command on "component/io/"
    // comes back republished.
    void WaitUntilSubscribed() {
        const std::string probe =
            R"({"cmd":"probe","reqid":"sub","objects":[{"type":"io","data":[]}]})";
        ASSERT_TRUE(RunUntil([&] {
            m_probe.Publish("component/io/test", probe);
            return !Payloads(kSetting).empty();
        })) << m_log.Text();
    }
};

}  // namespace

TEST_F(SessionTest, OtherCommandsArePublishedAgainWithSourceIo) {
    JsonCommand command = Command("setting", "get", "io", "[]", "r2");
    command.SetSource("cloud");
    const std::string expected =
        R"({"cmd":"get","objects":[{"data":[],"type":"io"}],"reqid":"r2","source":"io"})";
    // The client connects in the background; publishing before that fails.
    ASSERT_TRUE(WaitFor([&] { return m_session->SendToServer(command); }, 20s)) << m_log.Text();
    EXPECT_TRUE(WaitForPayload(kSetting, expected)) << m_log.Text();
    EXPECT_TRUE(m_log.Has("[INFO]", std::string("setting --> SERVER: ") + expected)) << m_log.Text();

    // Handle takes the same road for anything but the IO set command,
    // including a set command of another type.
    JsonCommand other = Command("setting", "set", "led", R"([{"event_code":"2101"}])", "r3");
    m_session->Handle(other);
    EXPECT_TRUE(WaitForPayload(
        kSetting,
        R"({"cmd":"set","objects":[{"data":[{"event_code":"2101"}],"type":"led"}],"reqid":"r3","source":"io"})"));
}

TEST_F(SessionTest, ACommandWithoutTopicIsNotPublished) {
    JsonCommand command = Command("", "get", "io", "[]");
    EXPECT_FALSE(m_session->SendToServer(command));
    EXPECT_TRUE(m_log.Has("[EROR]", "Command -get-io: Topic not found")) << m_log.Text();
    EXPECT_EQ(command.GetSource(), "");
}

TEST_F(SessionTest, AnIoSetCommandWithoutDataLogsTwoErrorsAndThrows) {
    JsonCommand command = Command("setting", "set", "io", "[]");
    try {
        m_session->Handle(command);
        FAIL() << "no exception";
    } catch (const libX::utils::ExceptionNullPtr& e) {
        EXPECT_TRUE(std::regex_match(
            e.what(), std::regex(R"(\[nullptr\] <<\$setting-set-io\(\.\.\.\)\$end>> thread )"
                                 R"(\[-?\d+\] at \[Session\.cpp\] line \[\d+\])")))
            << e.what();
    }
    const auto errors = m_log.Find("[EROR]", "");
    ASSERT_EQ(errors.size(), 1u) << m_log.Text();
    EXPECT_TRUE(std::regex_search(
        errors[0], std::regex(R"(\] \[exception\] empty message thread \[-?\d+\] at )"
                              R"(\[JsonIOSet\.cpp\] line \[\d+\]$)")))
        << errors[0];
    EXPECT_TRUE(Payloads(kSetting).empty());
}

TEST_F(SessionTest, KeepalivesGoToTheProgramsTopic) {
    ASSERT_TRUE(WaitFor([&] { return LocalMqttClient::IsConnect(); }, 20s)) << m_log.Text();
    m_session->SendKeepAlive(nullptr);
    ASSERT_TRUE(m_probe.WaitForMessages(1));
    const auto keepalives = Payloads("component/keepalive/frontpanel");
    ASSERT_EQ(keepalives.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        keepalives[0],
        std::regex(R"(\{"cmd":"status","objects":\[\{"data":\[\],"type":"keepalive"\}\],)"
                   R"("reqid":"[0-9A-Za-z]{15}","source":""\})")))
        << keepalives[0];
    EXPECT_EQ(m_log.Count("Sending keepalive to Warderd"), 1);
}

TEST_F(SessionTest, ReceivedMessagesAreLoggedOrDroppedByKind) {
    const std::string set =
        R"({"cmd":"set","reqid":"r1","objects":[{"type":"io","data":[{"event_code":"2101"}]}]})";
    const struct {
        const char* name;
        std::string payload;
        std::vector<std::string> levels;  // tags of this file's records, in order
        std::string text;                 // held by the first record
    } kCases[] = {
        {"IO set command", set, {"[INFO]", "[DBUG]"}, "component/io/x <--: " + set},
        {"empty", "", {"[EROR]"}, "Empty message"},
        {"not JSON",
         "{not json",
         {"[EROR]"},
         "component/io/x <-- : Received invalid message: {not json"},
        {"not an object", "[1,2]", {"[EROR]"}, "Received invalid message: [1,2]"},
        {"own republished command",
         R"({"cmd":"get","reqid":"r2","source":"io","objects":[{"type":"io","data":[]}]})",
         {},
         ""},
        {"source as object", R"({"cmd":"set","source":{"a":1}})", {"[EROR]"}, ""},
        {"cmd as object",
         R"({"cmd":{},"reqid":"r","objects":[{"type":"io","data":[]}]})",
         {"[INFO]", "[EROR]"},
         "<--: "},
        {"first object not an object",
         R"({"cmd":"set","reqid":"r","objects":[5]})",
         {"[INFO]", "[EROR]"},
         "<--: "},
        {"no reqid", R"({"cmd":"set","objects":[{"type":"io","data":[]}]})", {"[INFO]"}, "<--: "},
        {"objects empty", R"({"cmd":"set","reqid":"r","objects":[]})", {"[INFO]"}, "<--: "},
        {"objects not an array",
         R"({"cmd":"set","reqid":"r","objects":{}})",
         {"[INFO]"},
         "<--: "},
        {"data not an array",
         R"({"cmd":"set","reqid":"r","objects":[{"type":"io","data":{}}]})",
         {"[INFO]"},
         "<--: "},
        {"too deeply nested", std::string(2000, '[') + std::string(2000, ']'), {"[EROR]"}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        m_session->ReceiveMsg(c.payload, "component/io/x", static_cast<int>(c.payload.size()));
        std::vector<std::string> levels;
        std::vector<std::string> records;
        for (const auto& line : m_log.Lines()) {
            if (line.find("Session.cpp:") != std::string::npos) {
                levels.push_back(line.substr(0, 6));
                records.push_back(line);
            }
        }
        EXPECT_EQ(levels, c.levels) << m_log.Text();
        if (!records.empty()) {
            EXPECT_NE(records[0].find(c.text), std::string::npos) << records[0];
        }
    }
}

TEST_F(SessionTest, GenIdWaitsForTheLockOfJsonCommandsGenerator) {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::string id;
    libX::utils::Locker& lock = JsonCommand::GenIDLocker();
    lock.Lock();
    std::thread drawer([&] {
        tid = testsupport::CurrentTid();
        id = Session::GenID(10);
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return tid != 0; }, 10s));
    EXPECT_TRUE(testsupport::WaitUntilBlocked(tid));
    EXPECT_FALSE(done);
    lock.UnLock();
    drawer.join();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-Za-z]{10}"))) << id;
    EXPECT_EQ(Session::GenID(0), "");
}

TEST_F(SessionTest, ExecuteCommandReturnsTheOutputWithoutNewlines) {
    EXPECT_EQ(m_session->ExecuteCommand("printf 'one\\ntwo\\n'"), "onetwo");
    const std::string longLine(300, 'x');
    EXPECT_EQ(m_session->ExecuteCommand(("printf '" + longLine + "\\n'").c_str()), longLine);
    EXPECT_EQ(m_session->ExecuteCommand("true"), "");
}

TEST_F(SessionRunTest, TheFirstPassLightsEveryLedAndKeepalivesFollowEveryTimerPass) {
    ASSERT_TRUE(WaitFor([&] { return LocalMqttClient::IsConnect(); }, 20s));
    const auto keepalives = [&] { return Payloads("component/keepalive/frontpanel").size(); };
    m_session->Run();
    for (unsigned int line : {19u, 18u, 16u, 15u}) {
        EXPECT_TRUE(gpiosim::WaitFor("gpiochip0", line, 1, 10s)) << line;
    }
    EXPECT_EQ(m_log.Count("Start keepalive timer"), 1);
    // Period 0: due at every timer pass from the first pass's last one on.
    EXPECT_TRUE(WaitFor([&] { return keepalives() == 1; }, 20s)) << keepalives();
    m_session->Run();
    m_session->Run();
    EXPECT_TRUE(WaitFor([&] { return keepalives() == 5; }, 20s)) << keepalives();
    EXPECT_EQ(m_log.Count("Start keepalive timer"), 1);
}

TEST_F(SessionRunTest, AnIoSetCommandFromTheBusReachesTheLeds) {
    WaitUntilSubscribed();
    const struct {
        const char* name;
        std::string data;
        unsigned int line;
        int value;
    } kCases[] = {
        {"one code", R"([{"event_code":"23"}])", 19, 0},
        {"the last code wins", R"([{"event_code":"21"},{"event_code":"33"}])", 18, 0},
        {"a code beside other data", R"([{"code":"x"},{"event_code":"31"}])", 18, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string set = R"({"cmd":"set","reqid":"s","objects":[{"type":"io","data":)" +
                                c.data + "}]}";
        ASSERT_TRUE(m_probe.Publish("component/io/control", set));
        EXPECT_TRUE(RunUntil([&] { return LedLine(c.line, c.value); })) << m_log.Text();
    }
    EXPECT_EQ(m_log.Count("Invalid data format"), 1);
    // IO set commands are not republished.
    for (const auto& payload : Payloads(kSetting)) {
        EXPECT_EQ(payload.find(R"("reqid":"s")"), std::string::npos) << payload;
    }
}

TEST_F(SessionRunTest, ReceivedCommandsGetTheTopicSettingAndOnlyTheirFirstObject) {
    WaitUntilSubscribed();
    const std::string get =
        R"({"cmd":"get","reqid":"g","source":"cloud","objects":[{"type":"a","data":[1]},{"type":"b","data":[2]}]})";
    ASSERT_TRUE(m_probe.Publish("component/io/control", get));
    EXPECT_TRUE(RunUntil([&] {
        const auto payloads = Payloads(kSetting);
        return std::find(payloads.begin(), payloads.end(),
                         R"({"cmd":"get","objects":[{"data":[1],"type":"a"}],"reqid":"g","source":"io"})") !=
               payloads.end();
    })) << m_log.Text();
}

TEST_F(SessionRunTest, AFailingCommandEndsThePassAndTheNextOneWaitsForTheNextPass) {
    m_session->Run();
    ASSERT_TRUE(WaitFor([&] { return LocalMqttClient::IsConnect(); }, 20s));
    JsonCommand empty = Command("setting", "set", "io", "[]", "e");
    JsonCommand get = Command("setting", "get", "io", "[]", "after");
    m_session->RecvJsonCommand(empty);
    m_session->RecvJsonCommand(get);
    m_log.Clear();
    m_session->Run();
    EXPECT_EQ(m_log.Find("[EROR]", "").size(), 2u) << m_log.Text();
    EXPECT_TRUE(m_log.Find("[INFO]", "--> SERVER").empty()) << m_log.Text();
    m_session->Run();
    EXPECT_EQ(m_log.Find("[INFO]", R"(setting --> SERVER: {"cmd":"get")").size(), 1u)
        << m_log.Text();
}

TEST_F(SessionRunTest, ADestroyedSessionLeavesNoTimerBehind) {
    ASSERT_TRUE(WaitFor([&] { return LocalMqttClient::IsConnect(); }, 20s));
    m_session->Run();  // starts the keepalive timer on this thread's table
    ASSERT_GE(SysTemTimer::GetInstance()->Count(), 2);
    m_session.reset();
    // Neither the keepalive nor the reconnect check may reach the destroyed
    // session or its client.
    EXPECT_EQ(SysTemTimer::GetInstance()->Count(), 0);
    SysTemTimer::GetInstance()->Process();
}
