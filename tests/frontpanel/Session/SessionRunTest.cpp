// The main loop of the bus connection with the real IO object on the GPIO
// simulator, against a private broker.
#include "frontpanel/Session/Session.h"

#include "common/Mqtt/LocalMqttClient.h"
#include "common/Sources/Timer/SysTemTimer.h"
#include "tests/frontpanel/Session/SessionFixture.h"
#include "tests/support/IOProcess.h"
#include "tests/support/gpiosim/GpioSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

// The main loop with the real IO object on the GPIO simulator. IO is built
// once per process and stays, as in the daemon; the configuration has no
// "component_keepalive", which reads as 0 and fires the keepalive on every
// timer pass.
class SessionRunTest : public testsupport::SessionFixture {
protected:
    SessionRunTest() : SessionFixture(testsupport::IOEnvironment("v5").log) {}

    static void SetUpTestSuite() {
        // As AddIOManager does, without the D-Bus side.
        testsupport::StartIO("v5").Start();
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
        const std::string set =
            R"({"cmd":"set","reqid":"s","objects":[{"type":"io","data":)" + c.data + "}]}";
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
        return std::find(
                   payloads.begin(), payloads.end(),
                   R"({"cmd":"get","objects":[{"data":[1],"type":"a"}],"reqid":"g","source":"io"})") !=
               payloads.end();
    })) << m_log.Text();
}

TEST_F(SessionRunTest, AFailingCommandCostsItselfAndTheNextOneIsHandledInTheSamePass) {
    m_session->Run();
    ASSERT_TRUE(WaitFor([&] { return LocalMqttClient::IsConnect(); }, 20s));
    JsonCommand empty = Command("setting", "set", "io", "[]", "e");
    JsonCommand get = Command("setting", "get", "io", "[]", "after");
    m_session->RecvJsonCommand(empty);
    m_session->RecvJsonCommand(get);
    m_log.Clear();
    m_session->Run();
    const auto errors = m_log.Find("[EROR]", "");
    ASSERT_EQ(errors.size(), 2u) << m_log.Text();
    EXPECT_NE(errors[0].find("[exception] empty message thread ["), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("[nullptr] <<$setting-set-io(...)$end>> thread ["), std::string::npos)
        << errors[1];
    EXPECT_EQ(m_log.Find("[INFO]", R"(setting --> SERVER: {"cmd":"get")").size(), 1u)
        << m_log.Text();
}

TEST_F(SessionRunTest, AValidCodeBehindFiveHundredFailingCommandsReachesItsLedAtOnce) {
    m_session->Run();
    ASSERT_TRUE(gpiosim::WaitFor("gpiochip0", 16, 1, 10s));
    // Data that makes the IO set command throw, in each of its forms.
    const char* const kBad[] = {"[]", "[1]", R"([{"event_code":{}}])", R"([{"event_code":[]}])"};
    for (int i = 0; i < 500; ++i) {
        JsonCommand bad = Command("setting", "set", "io", kBad[i % 4], "bad" + std::to_string(i));
        m_session->RecvJsonCommand(bad);
    }
    JsonCommand good = Command("setting", "set", "io", R"([{"event_code":"43"}])", "good");
    m_session->RecvJsonCommand(good);
    // One failing command per pass would take 500 passes (over a minute).
    EXPECT_TRUE(RunUntil([&] { return LedLine(16, 0); }, 2s)) << m_log.Text();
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
