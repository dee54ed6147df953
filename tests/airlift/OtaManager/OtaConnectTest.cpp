// Connect: the bus connection starts (its threads run for real) and the
// reachability test runs every 10 s until the server answers.
#include "tests/airlift/OtaManager/OtaManagerFixture.h"

using namespace otatest;

namespace {

class ConnectTest : public OtaManagerTest {};

TEST_F(ConnectTest, ConnectPingsEveryTenSecondsAndInitialFollowsFifteenSecondsLater) {
    auto manager = Make();
    manager->Connect();
    Pass(*manager, 0);
    Pass(*manager, 9999);
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_FALSE(manager->IsNetworkUpdated());

    Pass(*manager, 1);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/");
    EXPECT_TRUE(manager->IsNetworkUpdated());
    EXPECT_EQ(LogCount("[INFO]", "Ping to Server successfully!"), 1);

    Pass(*manager, 10000);  // switches to Initial
    Pass(*manager, 4999);
    EXPECT_EQ(LogCount("[DBUG]", "INITIAL STATE"), 0);
    Pass(*manager, 1);
    EXPECT_EQ(LogCount("[DBUG]", "INITIAL STATE"), 1);
    EXPECT_EQ(Requests("/ota/check-update-ota").size(), 1u);
    EXPECT_EQ(Requests("/").size(), 1u);
    EXPECT_EQ(LogCount("[DBUG]", "CONNECT STATE"), 2);

    // Initial ran once and left for the idle state.
    Pass(*manager, 5000);
    Pass(*manager, 10000);
    EXPECT_EQ(LogCount("[DBUG]", "INITIAL STATE"), 1);
    EXPECT_EQ(LogCount("[DBUG]", "CONNECT STATE"), 2);
}

TEST_F(ConnectTest, AServerThatNeverAnswersKeepsTheManagerConnecting) {
    testsupport::RefusingPort refusing;
    JsConfig::ResetInstance();
    std::string config = ConfigPath();
    JsConfig::SetFileConfigPath(config);
    const std::string url = refusing.Url("");
    OtaManager manager(url.c_str(), m_noBroker.Port(), kMac, 10);
    std::string info = InfoPath();
    manager.SetVersionInfo(info);
    manager.Connect();
    Pass(manager, 0);
    for (int i = 0; i < 3; ++i) {
        Pass(manager, 10000);
    }
    EXPECT_EQ(LogCount("[EROR]", "Ping Failed!"), 3);
    EXPECT_FALSE(manager.IsNetworkUpdated());
    Pass(manager, 20000);
    EXPECT_EQ(LogCount("[DBUG]", "INITIAL STATE"), 0);
}

}  // namespace
