// The bus connection in-process against a private broker: what it publishes,
// what it logs for each kind of message, and its id generator's lock.
#include "frontpanel/Session/Session.h"

#include "common/Sources/JsonCommand/JsonCommand.h"
#include "common/Sources/Utils/Exception.h"
#include "tests/frontpanel/Session/SessionFixture.h"
#include "tests/support/ThreadState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

using testsupport::LogCapture;
using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

struct OwnLog {
    LogCapture log;
};

class SessionTest : private OwnLog, public testsupport::SessionFixture {
protected:
    SessionTest() : SessionFixture(OwnLog::log) {}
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
    EXPECT_TRUE(m_log.Has("[INFO]", std::string("setting --> SERVER: ") + expected))
        << m_log.Text();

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
        {"objects not an array", R"({"cmd":"set","reqid":"r","objects":{}})", {"[INFO]"}, "<--: "},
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
