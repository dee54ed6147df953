#include "tests/frontpanel/IOManager/IOButtonFixture.h"
#include "tests/support/FakeNetworkService.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/ProcessSystemBus.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace panel = testsupport::panel;

TEST_F(IOButtonTest, SevenSecondHoldResetsTheNetworkThenTheDeviceAndReboots) {
    testsupport::PrivateSystemBus bus;
    ASSERT_TRUE(bus.Start()) << bus.LogText();
    bus.ExportAddress();
    testsupport::ProcessSystemBus processBus;
    ASSERT_TRUE(processBus.Connected()) << processBus.Error();
    testsupport::FakeNetworkService service;
    ASSERT_TRUE(service.Start()) << service.Output();

    // The first shell line waits while the test looks at the service, which
    // tells whether the network reset came first. The state is shared with
    // the responder, which may outlive a failed test.
    struct Handshake {
        std::promise<void> shellReached;
        std::promise<void> looked;
        bool lookedSet = false;
        void Looked() {
            if (!lookedSet) {
                lookedSet = true;
                looked.set_value();
            }
        }
    };
    const auto handshake = std::make_shared<Handshake>();
    // Also on a failed assertion, the button thread must not wait for good.
    struct LetGo {
        std::shared_ptr<Handshake> handshake;
        ~LetGo() { handshake->Looked(); }
    } letGo{handshake};
    std::future<void> reached = handshake->shellReached.get_future();
    std::shared_future<void> lookedDone = handshake->looked.get_future().share();
    shell.SetResponder([handshake, lookedDone](const std::string& line) {
        if (line == "jffs2reset -y") {
            handshake->shellReached.set_value();
            lookedDone.wait();
        }
        return 0;
    });

    Press();
    ASSERT_TRUE(WaitForLog("Hold 7", 1, std::chrono::seconds(25))) << log.Text();
    EXPECT_EQ(log.Count("Hold 5"), 1);
    EXPECT_EQ(panel::LedValue(kLed2), 0);
    EXPECT_EQ(panel::LedValue(kLed3), 0);
    EXPECT_EQ(panel::LedValue(kLed4), 1);

    Release();
    const bool shellRan = reached.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    const std::vector<std::string> callsBeforeShell = service.Calls();
    handshake->Looked();
    ASSERT_TRUE(shellRan) << log.Text();
    EXPECT_EQ(callsBeforeShell, std::vector<std::string>({"ResetService"}));

    ASSERT_TRUE(testsupport::WaitFor([&] { return shell.Lines().size() >= 3; }));
    EXPECT_EQ(shell.Lines(), std::vector<std::string>({"jffs2reset -y", "sync", "reboot"}));
    EXPECT_TRUE(log.Has("[WARN]", "Mode Reset"));
    EXPECT_EQ(log.Count("Hold 9"), 0);
    shell.SetResponder(nullptr);
}

}  // namespace
