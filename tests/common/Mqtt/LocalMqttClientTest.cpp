#include "common/Mqtt/LocalMqttClient.h"

#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Timer/SysTemTimer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttProbe.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using testsupport::LogCapture;
using testsupport::MosquittoBroker;
using testsupport::MqttProbe;
using testsupport::WaitFor;

// The client stops the library's network thread by cancelling it (the check and
// the destructor). A thread cancelled inside the library's own reconnect can
// lose the address list getaddrinfo was building; that is the library's, not
// ours, and the only leak tolerated here.
extern "C" const char* __lsan_default_suppressions() { return "leak:getaddrinfo\n"; }

namespace {

const char kFilter[] = "component/ota/+";
// Probe traffic that only shows the subscription is in place.
const char kPingTopic[] = "component/ota/ping";

std::atomic<unsigned int> g_now(2000000);
unsigned int FakeNow() { return g_now.load(); }

// A message receiver that records what it is handed and on which thread
// (pings are only counted).
class Inbox {
public:
    struct Received {
        std::string payload;
        std::string topic;
        int length;
        pthread_t thread;
    };

    void Receive(const std::string& payload, const std::string& topic, int length) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (topic == kPingTopic) {
            ++m_pings;
            return;
        }
        m_got.push_back(Received{payload, topic, length, pthread_self()});
        if (journal != nullptr) {
            journal->push_back(name);
        }
    }
    std::vector<Received> Got() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_got;
    }
    size_t Size() { return Got().size(); }
    int Pings() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pings;
    }
    LocalMqttClient::Receiver Functor() {
        return CBMemberTranslator3<std::string, std::string, int, Inbox,
                                   void (Inbox::*)(const std::string&, const std::string&, int)>(
            *this, &Inbox::Receive);
    }

    std::string name;
    // Shared by inboxes that the one network thread calls in turn.
    std::vector<std::string>* journal = nullptr;

private:
    std::mutex m_mutex;
    std::vector<Received> m_got;
    int m_pings = 0;
};

// A client on a private broker, driven by a fake timer clock. The client
// lives on the test's thread, which owns the timer table of its check.
class LocalMqttClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        SysTemTimer::SetClockSource(&FakeNow);
        LocalMqttClient::AddFunctor(inbox.Functor());
    }
    void TearDown() override {
        // The client goes before its broker: a client left reconnecting to a
        // vanished broker would be cut off inside the library.
        client.reset();
        ownedBroker.reset();
        LocalMqttClient::DelFunctor(inbox.Functor());
        SysTemTimer::ResetInstance();
        SysTemTimer::SetClockSource(nullptr);
        JsConfig::ResetInstance();
        std::string none;
        JsConfig::SetFileConfigPath(none);
    }

    void NewClient(int port) { client.reset(new LocalMqttClient("127.0.0.1", port, 60)); }

    // A broker that outlives the client of the test.
    MosquittoBroker& Broker(const MosquittoBroker::Options& options = MosquittoBroker::Options()) {
        ownedBroker.reset(new MosquittoBroker(options));
        return *ownedBroker;
    }

    // Lets the 30-second check come due and runs one pass of the timer table.
    void RunCheck() {
        g_now += LocalMqttClient::ReconnectPeriod;
        SysTemTimer::GetInstance()->Process();
    }

    // The client is connected and its subscription is in place at the broker:
    // pings from the probe reach the inbox.
    bool Subscribed(MqttProbe& probe) {
        const int before = inbox.Pings();
        return WaitFor([&] {
            if (!LocalMqttClient::IsConnect()) {
                return false;
            }
            probe.Publish(kPingTopic, "ping");
            return WaitFor([&] { return inbox.Pings() > before; }, std::chrono::milliseconds(200));
        });
    }

    void UseConfig(const std::string& json) {
        testsupport::WriteFile(dir.File("config.json"), json);
        std::string path = dir.File("config.json");
        JsConfig::ResetInstance();
        JsConfig::SetFileConfigPath(path);
    }

    LogCapture log;
    testsupport::TempDir dir;
    Inbox inbox;
    std::unique_ptr<MosquittoBroker> ownedBroker;
    std::unique_ptr<LocalMqttClient> client;
};

}  // namespace

TEST_F(LocalMqttClientTest, ReceiversGetSubscribedMessagesOnTheNetworkThread) {
    MosquittoBroker& broker = Broker();
    ASSERT_TRUE(broker.Start());
    MqttProbe probe;
    ASSERT_TRUE(probe.Connect(broker.Port()));

    std::vector<std::string> order;
    Inbox second;
    second.name = "second";
    second.journal = &order;
    inbox.name = "first";
    inbox.journal = &order;
    LocalMqttClient::AddFunctor(second.Functor());
    LocalMqttClient::AddFunctor(inbox.Functor());   // again: moves behind `second`
    LocalMqttClient::AddFunctor(second.Functor());  // and once more: `second` last

    NewClient(broker.Port());
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    ASSERT_TRUE(Subscribed(probe)) << broker.LogText();

    ASSERT_TRUE(probe.Publish("component/io/led", "not ours"));
    ASSERT_TRUE(probe.Publish("component/ota/check", "{\"cmd\":\"check\"}"));
    ASSERT_TRUE(WaitFor([&] { return inbox.Size() == 1 && second.Size() == 1; }));
    const Inbox::Received got = inbox.Got()[0];
    EXPECT_EQ("{\"cmd\":\"check\"}", got.payload);
    EXPECT_EQ("component/ota/check", got.topic);
    EXPECT_EQ(15, got.length);
    EXPECT_FALSE(pthread_equal(pthread_self(), got.thread));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), order);
    EXPECT_EQ(1, log.Count("Connected to localhost"));
    LocalMqttClient::DelFunctor(second.Functor());
}

TEST_F(LocalMqttClientTest, PayloadIsCutAtItsFirstZeroByteLengthIsWhole) {
    MosquittoBroker& broker = Broker();
    ASSERT_TRUE(broker.Start());
    MqttProbe probe;
    ASSERT_TRUE(probe.Connect(broker.Port()));
    NewClient(broker.Port());
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    ASSERT_TRUE(Subscribed(probe));

    const struct {
        std::string sent;
        std::string text;
        int length;
    } kCases[] = {
        {std::string(), "", 0},
        {std::string("ab\0cd", 5), "ab", 5},
        {std::string("\0x", 2), "", 2},
        {"plain", "plain", 5},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(probe.Publish("component/ota/data", c.sent));
    }
    ASSERT_TRUE(WaitFor([&] { return inbox.Size() == 4; }));
    const std::vector<Inbox::Received> got = inbox.Got();
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kCases[i].text, got[i].payload);
        EXPECT_EQ(kCases[i].length, got[i].length);
        EXPECT_EQ("component/ota/data", got[i].topic);
    }
}

TEST_F(LocalMqttClientTest, PublishSendsAtQosZeroUnretainedUpToTheFirstZeroByte) {
    MosquittoBroker& broker = Broker();
    ASSERT_TRUE(broker.Start());
    MqttProbe probe;
    ASSERT_TRUE(probe.Connect(broker.Port()));
    ASSERT_TRUE(probe.Subscribe("component/keepalive/#"));

    NewClient(broker.Port());
    EXPECT_FALSE(client->Publish("component/keepalive/airlift", "early"));  // no client yet
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    ASSERT_TRUE(WaitFor([] { return LocalMqttClient::IsConnect(); }));
    ASSERT_TRUE(client->Publish("component/keepalive/airlift", "{\"cmd\":\"status\"}"));
    ASSERT_TRUE(client->Publish("component/keepalive/airlift", std::string("ab\0cd", 5)));
    ASSERT_TRUE(probe.WaitForMessages(2));
    const std::vector<MqttProbe::Message> got = probe.Messages();
    EXPECT_EQ("component/keepalive/airlift", got[0].topic);
    EXPECT_EQ("{\"cmd\":\"status\"}", got[0].payload);
    EXPECT_EQ("ab", got[1].payload);
    for (const MqttProbe::Message& m : got) {
        EXPECT_EQ(0, m.qos);
        EXPECT_FALSE(m.retain);
    }
}

TEST_F(LocalMqttClientTest, BrokerDownAtStartIsRetriedByTheCheck) {
    const int port = testsupport::FreeLocalPort();
    NewClient(port);
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    EXPECT_FALSE(LocalMqttClient::IsConnect());
    EXPECT_EQ(1, SysTemTimer::GetInstance()->Count());

    SysTemTimer::GetInstance()->Process();  // not due yet
    EXPECT_EQ(0, log.Count("Reconnecting to Broker....."));
    RunCheck();
    EXPECT_EQ(1, log.Count("Reconnecting to Broker....."));
    EXPECT_EQ(1, log.Count("Loop stop: 3"));  // no network thread was running
    EXPECT_EQ(1, log.Count("Destroyed"));
    EXPECT_FALSE(LocalMqttClient::IsConnect());

    MosquittoBroker& broker = Broker();
    ASSERT_TRUE(broker.Start(port));
    MqttProbe probe;
    ASSERT_TRUE(probe.Connect(port));
    RunCheck();
    ASSERT_TRUE(Subscribed(probe));
    EXPECT_EQ(2, log.Count("Reconnecting to Broker....."));

    RunCheck();  // connected: the check does nothing
    EXPECT_EQ(2, log.Count("Reconnecting to Broker....."));
    EXPECT_EQ(2, log.Count("Destroyed"));
}

TEST_F(LocalMqttClientTest, ClientComesBackAndResubscribesAfterBrokerRestart) {
    MosquittoBroker& broker = Broker();
    ASSERT_TRUE(broker.Start());
    const int port = broker.Port();
    NewClient(port);
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    {
        MqttProbe probe;
        ASSERT_TRUE(probe.Connect(port));
        ASSERT_TRUE(Subscribed(probe));
    }

    // Rebuilt by the 30-second check.
    broker.Stop();
    ASSERT_TRUE(WaitFor([] { return !LocalMqttClient::IsConnect(); }));
    EXPECT_EQ(1, log.Count("Lose connect to Broker...error code : "));
    RunCheck();  // broker still down: the rebuilt client cannot connect yet
    EXPECT_EQ(1, log.Count("Destroyed"));
    ASSERT_TRUE(broker.Start(port));
    RunCheck();
    {
        MqttProbe probe;
        ASSERT_TRUE(probe.Connect(port));
        ASSERT_TRUE(Subscribed(probe)) << broker.LogText();
    }
    EXPECT_EQ(2, log.Count("Destroyed"));

    // Reconnected by the library's own back-off, without the check.
    broker.Stop();
    ASSERT_TRUE(WaitFor([] { return !LocalMqttClient::IsConnect(); }));
    ASSERT_TRUE(broker.Start(port));
    {
        MqttProbe probe;
        ASSERT_TRUE(probe.Connect(port));
        ASSERT_TRUE(WaitFor([] { return LocalMqttClient::IsConnect(); }, std::chrono::seconds(30)));
        ASSERT_TRUE(Subscribed(probe)) << broker.LogText();
    }
    EXPECT_EQ(2, log.Count("Destroyed"));
    EXPECT_EQ(3, log.Count("Connected to localhost"));
}

TEST_F(LocalMqttClientTest, CredentialsFromTheConfigurationOpenAPasswordBroker) {
    MosquittoBroker::Options options;
    options.user = "component";
    options.password = "Pw-592-x";
    MosquittoBroker& broker = Broker(options);
    ASSERT_TRUE(broker.Start());
    MqttProbe probe;
    ASSERT_TRUE(probe.Connect(broker.Port(), "component", "Pw-592-x"));

    UseConfig(R"({"mqtt_username": "component", "mqtt_password": "Pw-592-x"})");
    NewClient(broker.Port());
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    ASSERT_TRUE(Subscribed(probe)) << broker.LogText();
    EXPECT_EQ(std::string::npos, log.Text().find("Pw-592-x"));
}

TEST_F(LocalMqttClientTest, NumericPasswordIsAccepted) {
    MosquittoBroker::Options options;
    options.user = "component";
    options.password = "592";
    MosquittoBroker& broker = Broker(options);
    ASSERT_TRUE(broker.Start());
    UseConfig(R"({"mqtt_username": "component", "mqtt_password": 592})");
    NewClient(broker.Port());
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    EXPECT_TRUE(WaitFor([] { return LocalMqttClient::IsConnect(); })) << broker.LogText();
}

TEST_F(LocalMqttClientTest, PasswordBrokerRefusesWrongOrMissingCredentials) {
    const struct {
        const char* name;
        const char* config;  // null: no configuration at all
    } kCases[] = {
        {"wrong password", R"({"mqtt_username": "component", "mqtt_password": "nope"})"},
        {"no keys", R"({"macaddr": "00:11:22:33:44:55"})"},
        {"no configuration", nullptr},
    };
    MosquittoBroker::Options options;
    options.user = "component";
    options.password = "592";
    MosquittoBroker& broker = Broker(options);
    ASSERT_TRUE(broker.Start());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.config != nullptr) {
            UseConfig(c.config);
        } else {
            JsConfig::ResetInstance();
            std::string none;
            JsConfig::SetFileConfigPath(none);
        }
        const int refusals = log.Count("Lose connect to Broker");
        NewClient(broker.Port());
        ASSERT_TRUE(client->Start("ota-test", kFilter));
        // The broker answers with a refusal and drops the connection.
        ASSERT_TRUE(WaitFor([&] { return log.Count("Lose connect to Broker") > refusals; }));
        EXPECT_FALSE(LocalMqttClient::IsConnect());
        EXPECT_EQ(0, log.Count("Connected to localhost"));
        client.reset();
    }
}

TEST_F(LocalMqttClientTest, DestroyedClientLeavesNoCheckBehind) {
    const int port = testsupport::FreeLocalPort();
    NewClient(port);
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    ASSERT_TRUE(client->Start("ota-test", kFilter));  // started again: still one check
    EXPECT_EQ(1, SysTemTimer::GetInstance()->Count());
    client.reset();
    EXPECT_EQ(0, SysTemTimer::GetInstance()->Count());
    RunCheck();
    EXPECT_EQ(0, log.Count("Reconnecting to Broker....."));
}

TEST_F(LocalMqttClientTest, DisconnectStopsTheClientUntilTheCheckRebuildsIt) {
    MosquittoBroker& broker = Broker();
    ASSERT_TRUE(broker.Start());
    NewClient(broker.Port());
    EXPECT_FALSE(client->Disconnect());  // no client yet
    ASSERT_TRUE(client->Start("ota-test", kFilter));
    ASSERT_TRUE(WaitFor([] { return LocalMqttClient::IsConnect(); }));
    EXPECT_TRUE(client->Disconnect());
    EXPECT_FALSE(LocalMqttClient::IsConnect());
    EXPECT_FALSE(client->Disconnect());  // already disconnected
    RunCheck();
    EXPECT_TRUE(WaitFor([] { return LocalMqttClient::IsConnect(); }));
}

TEST(LocalMqttClientCallbackTest, RefusedConnectChangesNothing) {
    LogCapture log;
    LocalMqttClient::HandleConnect(nullptr, nullptr, 5);
    EXPECT_FALSE(LocalMqttClient::IsConnect());
    EXPECT_EQ("", log.Text());
}

TEST(LocalMqttClientCallbackTest, LibraryLogLevelsMapToLogLevels) {
    const struct {
        int level;
        const char* tag;  // null: not logged
    } kCases[] = {
        {4, "[WARN]"}, {8, "[EROR]"},  {16, "[DBUG]"}, {0, "[DBUG]"},   {1, "[INFO]"},
        {2, "[INFO]"}, {32, "[INFO]"}, {64, "[INFO]"}, {128, "[INFO]"}, {-1, "[INFO]"},
        {3, nullptr},  {256, nullptr}, {-2, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.level);
        LogCapture log;
        LocalMqttClient::HandleLog(nullptr, nullptr, c.level, "library says %s");
        if (c.tag == nullptr) {
            EXPECT_EQ("", log.Text());
        } else {
            EXPECT_EQ(1, log.Count(c.tag));
            EXPECT_EQ(1, log.Count("library says %s"));  // the text is data, not a format
        }
    }
}
