#include "airlift/MsgSession/MsgSession.h"

#include "common/Sources/JsonCommand/CompactJson.h"
#include "common/Sources/Timer/SysTemTimer.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "common/Sources/Utils/JsonParser.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttProbe.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <regex>

using testsupport::LogCapture;
using testsupport::MosquittoBroker;
using testsupport::MqttProbe;
using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

const char* const kMac = "AA:BB:CC:00:11:22";
const char* const kKeepaliveTopic = "component/keepalive/airlift";

// A command listener that keeps a copy of everything it is handed (MQTT
// network thread) for the test thread.
class Recorder {
public:
    void Receive(JsonCommand& command) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(command);
    }
    void Other(JsonCommand& command) { Receive(command); }

    std::vector<JsonCommand> Commands() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    bool Has(const std::string& reqid) {
        for (const auto& c : Commands()) {
            if (c.GetRequestId() == reqid) {
                return true;
            }
        }
        return false;
    }

    CBFunctor1<JsonCommand&> Functor() {
        return CBMemberTranslator1<JsonCommand&, Recorder, void (Recorder::*)(JsonCommand&)>(
            *this, &Recorder::Receive);
    }

private:
    std::mutex m_mutex;
    std::vector<JsonCommand> m_commands;
};

// True when `log` holds a record of `level` ("[INFO]"...) from this file
// whose text (after the source prefix) is `text`, at or after `from`; `from`
// then moves past it.
bool HasLine(const std::string& log, const std::string& level, const std::string& text,
             size_t& from) {
    const std::string needle = "] " + text + "\n";
    for (size_t at = log.find(needle, from); at != std::string::npos;
         at = log.find(needle, at + 1)) {
        const size_t newline = log.rfind('\n', at);
        const size_t lineStart = newline == std::string::npos ? 0 : newline + 1;
        if (log.compare(lineStart, level.size(), level) == 0 &&
            log.find("MsgSession.cpp:", lineStart) < at) {
            from = at + 1;
            return true;
        }
    }
    return false;
}

class MsgSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        libX::utils::HardwareInfo::SetProgramName("airlift");
        ASSERT_TRUE(m_broker.Start()) << m_broker.LogText();
        ASSERT_TRUE(m_probe.Connect(m_broker.Port()));
    }

    void TearDown() override {
        m_session.reset();
        // The client's reconnect check lives in this thread's timer table.
        SysTemTimer::ResetInstance();
    }

    void StartSession(int keepalive = 10) {
        const char* mac = kMac;
        m_session = std::make_unique<MsgSession>("127.0.0.1", m_broker.Port(), mac, keepalive);
        m_session->AddFunctor(m_recorder.Functor());
        m_session->Start();
    }

    // Publishes on a topic the session listens to until a command from it
    // arrives: the session is then subscribed.
    void WaitUntilSubscribed() {
        ASSERT_TRUE(WaitFor(
            [&] {
                m_probe.Publish("component/ota/x", Sentinel("ready"));
                return WaitFor([&] { return m_recorder.Has("ready"); }, 200ms);
            },
            20s))
            << m_log.Text();
    }

    static std::string Sentinel(const std::string& reqid) {
        return R"({"cmd":"sync","reqid":")" + reqid + R"(","objects":[{"type":"t","data":[]}]})";
    }

    struct Outcome {
        std::vector<JsonCommand> commands;
        std::string log;  // what this session logged for the message
    };

    // Sends one message, then a sentinel behind it; the message is fully
    // handled once the sentinel's command arrives (one network thread).
    Outcome Send(const std::string& topic, const std::string& payload) {
        const std::string sentinel = "S" + std::to_string(++m_sent);
        const size_t logStart = m_log.Text().size();
        const size_t before = m_recorder.Commands().size();
        EXPECT_TRUE(m_probe.Publish(topic, payload));
        EXPECT_TRUE(m_probe.Publish("component/ota/x", Sentinel(sentinel)));
        EXPECT_TRUE(WaitFor([&] { return m_recorder.Has(sentinel); }, 20s)) << m_log.Text();

        Outcome outcome;
        const auto all = m_recorder.Commands();
        for (size_t i = before; i < all.size() && all[i].GetRequestId() != sentinel; ++i) {
            outcome.commands.push_back(all[i]);
        }
        // Records of this file about messages, up to the sentinel's; the
        // keepalive thread and the runtime log lines of their own as well.
        // Continuation lines of a record start with a tab, records with '['.
        const std::string log = m_log.Text().substr(logStart);
        const std::string stop = "OtaManager <-- SERVER: " + Sentinel(sentinel);
        std::string mine;
        for (size_t start = 0; start < log.size();) {
            size_t next = log.find("\n[", start);
            next = next == std::string::npos ? log.size() : next + 1;
            const std::string record = log.substr(start, next - start);
            if (record.find(stop) != std::string::npos) {
                break;
            }
            if (record.find("MsgSession.cpp:") != std::string::npos &&
                record.find("Sending keepalive") == std::string::npos) {
                mine += record;
            }
            start = next;
        }
        outcome.log = mine;
        return outcome;
    }

    LogCapture m_log;
    MosquittoBroker m_broker;
    MqttProbe m_probe;
    Recorder m_recorder;
    std::unique_ptr<MsgSession> m_session;
    int m_sent = 0;
};

struct Expected {
    std::string commandId;
    std::string type;
    std::string data;  // compact JSON
};

struct LogLine {
    const char* level;
    std::string text;
};

}  // namespace

TEST_F(MsgSessionTest, ReceivedMessagesBecomeOneCommandPerUsableObject) {
    StartSession();
    WaitUntilSubscribed();

    const std::string fromCloud =
        R"({"cmd":"set","reqid":"R1","source":"cloud","objects":[{"type":"ota","data":[{"k":1}]}]})";
    const std::string noSource =
        R"({"cmd":"set","reqid":"R2","objects":[{"type":"ota","data":[1,"two"]}]})";
    const std::string own = std::string(R"({"cmd":"set","reqid":"R3","source":")") + kMac +
                            R"(","objects":[{"type":"ota","data":[]}]})";
    const std::string ownOtherCase =
        R"({"cmd":"set","reqid":"R4","source":"aa:bb:cc:00:11:22","objects":[{"type":"ota","data":[]}]})";
    const std::string noReqid = R"({"cmd":"set","objects":[{"type":"ota","data":[]}]})";
    const std::string notArray = R"({"cmd":"set","reqid":"R5","objects":{"type":"ota","data":[]}})";
    const std::string threeOneWithoutData =
        R"({"cmd":"c","reqid":"R6","objects":[{"type":"a","data":[1]},{"type":"b"},{"type":"c","data":[3]}]})";
    const std::string unusable =
        R"({"cmd":"c","reqid":"R7","objects":[null,{"data":[1]},{"type":"t","data":{"a":1}},{"type":"u","data":[2]}]})";
    const std::string firstIsNumber =
        R"({"cmd":"c","reqid":"R8","objects":[5,{"type":"u","data":[2]}]})";
    const std::string cmdIsObject =
        R"({"cmd":{"x":1},"reqid":"R9","objects":[{"type":"u","data":[2]}]})";
    // Past its depth limit JsonCpp's reader throws instead of failing.
    const std::string tooDeep = R"({"cmd":"c","reqid":"R10","objects":)" + std::string(1200, '[') +
                                std::string(1200, ']') + "}";

    const struct {
        const char* name;
        std::string topic;
        std::string payload;
        std::vector<Expected> commands;
        std::vector<LogLine> lines;  // in this order; nothing else from the session
    } kCases[] = {
        {"control topic, other sender",
         "component/ota/control",
         fromCloud,
         {{"control-set-ota", "ota", R"([{"k":1}])"}},
         {{"[INFO]", "OtaManager <-- MASTER: " + fromCloud},
          {"[DBUG]",
           "Parse message successfully \n\tTOPIC:\t control \n\tCMD:\t set \n\tREQID:\t R1 "
           "\n\tTYPE:\t ota \n\tDATA:\t [{\"k\":1}]"},
          {"[INFO]", fromCloud}}},
        {"other topic, no sender",
         "component/ota/x",
         noSource,
         {{"-set-ota", "ota", R"([1,"two"])"}},
         {{"[INFO]", "OtaManager <-- SERVER: " + noSource},
          {"[DBUG]",
           "Parse message successfully \n\tTOPIC:\t  \n\tCMD:\t set \n\tREQID:\t R2 "
           "\n\tTYPE:\t ota \n\tDATA:\t [1,\"two\"]"},
          {"[INFO]", noSource}}},
        {"own MAC address", "component/ota/control", own, {}, {}},
        {"MAC compared case-sensitively",
         "component/ota/x",
         ownOtherCase,
         {{"-set-ota", "ota", "[]"}},
         {{"[INFO]", "OtaManager <-- MASTER: " + ownOtherCase}}},
        {"not JSON",
         "component/ota/control",
         "not json",
         {},
         {{"[EROR]", "control <-- SERVER: Received invalid message: not json"},
          {"[INFO]", "not json"}}},
        {"array at the top",
         "component/ota/x",
         "[1,2]",
         {},
         {{"[EROR]", " <-- SERVER: Received invalid message: [1,2]"}, {"[INFO]", "[1,2]"}}},
        {"no reqid",
         "component/ota/x",
         noReqid,
         {},
         {{"[INFO]", "OtaManager <-- SERVER: " + noReqid}, {"[INFO]", noReqid}}},
        {"objects not an array",
         "component/ota/x",
         notArray,
         {},
         {{"[INFO]", "OtaManager <-- SERVER: " + notArray}, {"[INFO]", notArray}}},
        {"second of three without data",
         "component/ota/x",
         threeOneWithoutData,
         {{"-c-a", "a", "[1]"}, {"-c-c", "c", "[3]"}},
         {{"[INFO]", "OtaManager <-- SERVER: " + threeOneWithoutData},
          {"[INFO]", threeOneWithoutData}}},
        {"null, no type, object data",
         "component/ota/x",
         unusable,
         {{"-c-u", "u", "[2]"}},
         {{"[INFO]", "OtaManager <-- SERVER: " + unusable}, {"[INFO]", unusable}}},
        {"first element a number",
         "component/ota/x",
         firstIsNumber,
         {},
         {{"[INFO]", "OtaManager <-- SERVER: " + firstIsNumber}}},
        {"cmd an object",
         "component/ota/x",
         cmdIsObject,
         {},
         {{"[INFO]", "OtaManager <-- SERVER: " + cmdIsObject}}},
        {"empty message", "component/ota/x", "", {}, {{"[EROR]", "Empty message"}}},
        {"nested too deep",
         "component/ota/x",
         tooDeep,
         {},
         {{"[EROR]", " <-- SERVER: Received invalid message: " + tooDeep}, {"[INFO]", tooDeep}}},
    };

    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Send(c.topic, c.payload);

        ASSERT_EQ(outcome.commands.size(), c.commands.size()) << outcome.log;
        const Json::Value envelope = [&] {
            Json::Value v;
            JsonParser::Parse(c.payload, v);
            return v;
        }();
        for (size_t i = 0; i < c.commands.size(); ++i) {
            const JsonCommand& got = outcome.commands[i];
            EXPECT_EQ(got.GetCommandID(), c.commands[i].commandId);
            EXPECT_EQ(got.GetType(), c.commands[i].type);
            EXPECT_EQ(got.GetCmd(), envelope["cmd"].asString());
            EXPECT_EQ(got.GetRequestId(), envelope["reqid"].asString());
            EXPECT_EQ(got.GetTopic(),
                      c.topic.find("control") != std::string::npos ? "control" : "");
            EXPECT_EQ(libX::utils::CompactJson(const_cast<JsonCommand&>(got).GetData()),
                      c.commands[i].data);
            EXPECT_EQ(got.GetSourceFlag(), 1u);
            EXPECT_EQ(got.GetDestinationFlag(), 4u);
            EXPECT_EQ(got.GetVersion(), -1);
        }

        size_t from = 0;
        for (const auto& line : c.lines) {
            EXPECT_TRUE(HasLine(outcome.log, line.level, line.text, from))
                << line.level << " " << line.text << "\n--- log:\n"
                << outcome.log;
        }
        if (c.lines.empty()) {
            EXPECT_EQ(outcome.log, "");
        }
    }
}

TEST_F(MsgSessionTest, AFailingElementEndsTheMessageWithTheLibraryErrorAfterEarlierCommands) {
    StartSession();
    WaitUntilSubscribed();
    const std::string payload =
        R"({"cmd":"c","reqid":"R1","objects":[{"type":"a","data":[1]},7,{"type":"b","data":[2]}]})";
    const Outcome outcome = Send("component/ota/x", payload);

    // The command handed over before the failure stays handed over.
    ASSERT_EQ(outcome.commands.size(), 1u);
    EXPECT_EQ(outcome.commands[0].GetCommandID(), "-c-a");
    EXPECT_NE(outcome.log.find("[EROR]"), std::string::npos) << outcome.log;
    EXPECT_NE(outcome.log.find("requires objectValue"), std::string::npos) << outcome.log;
    size_t from = outcome.log.find("[EROR]");
    EXPECT_FALSE(HasLine(outcome.log, "[INFO]", payload, from))
        << "no closing payload line after a failure:\n"
        << outcome.log;
}

TEST_F(MsgSessionTest, AListenerIsRegisteredOncePerObjectAndCanBeRemoved) {
    Recorder second;
    StartSession();
    // Registered again with another member function: still one entry.
    m_session->AddFunctor(
        CBMemberTranslator1<JsonCommand&, Recorder, void (Recorder::*)(JsonCommand&)>(
            m_recorder, &Recorder::Other));
    m_session->AddFunctor(second.Functor());
    WaitUntilSubscribed();

    Send("component/ota/x", Sentinel("one"));
    const auto commands = m_recorder.Commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const JsonCommand& c) { return c.GetRequestId() == "one"; }),
              1);

    m_session->DelFunctor(second.Functor());
    const size_t secondBefore = second.Commands().size();
    Send("component/ota/x", Sentinel("two"));
    EXPECT_EQ(second.Commands().size(), secondBefore);
}

TEST_F(MsgSessionTest, TheFirstKeepaliveGoesOutAtOnce) {
    ASSERT_TRUE(m_probe.Subscribe(kKeepaliveTopic));
    StartSession(0);
    // The period is at least 10 s, so a keepalive within 8 s is the first one.
    ASSERT_TRUE(m_probe.WaitForMessages(1, 8s)) << m_log.Text();
    const auto message = m_probe.Messages().front();
    EXPECT_EQ(message.topic, kKeepaliveTopic);
    EXPECT_FALSE(message.retain);
    EXPECT_TRUE(std::regex_match(
        message.payload,
        std::regex(R"(\{"cmd":"status","objects":\[\{"data":\[\],"type":"keepalive"\}\],)"
                   R"("reqid":"[0-9A-Za-z]{15}","source":""\})")))
        << message.payload;
    EXPECT_EQ(m_log.Count("Sending keepalive to Warderd"), 1);
}

class MsgSessionKeepalivePeriodTest : public MsgSessionTest,
                                      public ::testing::WithParamInterface<int> {};

TEST_P(MsgSessionKeepalivePeriodTest, PeriodsOfTenOrLessCountAsTen) {
    const int configured = GetParam();
    const auto expected = std::chrono::seconds(std::max(configured, 10));
    ASSERT_TRUE(m_probe.Subscribe(kKeepaliveTopic));
    StartSession(configured);

    ASSERT_TRUE(m_probe.WaitForMessages(1, 20s)) << m_log.Text();
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_probe.WaitForMessages(2, expected + 20s)) << m_log.Text();
    const auto gap = std::chrono::steady_clock::now() - first;
    // Only a lower bound: a loaded machine may deliver late, never early.
    EXPECT_GE(gap, expected - 500ms) << "period " << configured;
}

INSTANTIATE_TEST_SUITE_P(Periods, MsgSessionKeepalivePeriodTest, ::testing::Values(-5, 0, 5, 11));

TEST(MsgSessionCommandTest, ExecuteCommandReturnsTheOutputWithoutNewlines) {
    LogCapture log;
    const char* mac = kMac;
    MsgSession session("127.0.0.1", 1, mac, 10);  // never started
    const struct {
        const char* command;
        const char* output;
    } kCases[] = {
        {"printf 'a\\nb\\n'", "ab"},
        {"printf 'x%.0s' $(seq 300)", nullptr},  // longer than one 128-byte read
        {"echo out; exit 3", "out"},             // the exit status is not looked at
        {"true", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        const std::string output = session.ExecuteCommand(c.command);
        if (c.output != nullptr) {
            EXPECT_EQ(output, c.output);
        } else {
            EXPECT_EQ(output, std::string(300, 'x'));
        }
    }
}
