// The whole-daemon harness itself: what the update daemon's tests rely on.
#include "tests/support/DeviceSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using testsupport::DeviceSandbox;
using testsupport::ReadFile;
using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_SANDBOX()                                \
    do {                                                      \
        const std::string why = DeviceSandbox::Unavailable(); \
        if (!why.empty()) GTEST_SKIP() << why;                \
    } while (0)

DeviceSandbox::Options Shell(const std::string& script) {
    DeviceSandbox::Options options;
    options.command = {"/bin/sh", "-c", script};
    return options;
}

}  // namespace

TEST(DeviceSandboxTest, DeviceToolsAreRecordingStubsAndTheHostIsUntouched) {
    SKIP_WITHOUT_SANDBOX();
    DeviceSandbox sandbox;
    ASSERT_TRUE(
        sandbox.Start(Shell("reboot; sysupgrade -o /tmp/fw.bin; sync; "
                            "/etc/init.d/warderd enable; /etc/init.d/zelmora disable; "
                            "jffs2reset -y; sync; echo 1 > /proc/sys/vm/drop_caches; "
                            "test -d /rom/Backup && echo backup-dir; "
                            "echo owned > /etc/sandbox-probe; exit 7")))
        << sandbox.Diagnostics();

    ASSERT_EQ(sandbox.WaitForDaemonExit(20s), 7) << sandbox.Diagnostics();
    EXPECT_EQ(sandbox.StubCalls(),
              (std::vector<std::string>{"reboot", "sysupgrade -o /tmp/fw.bin", "sync",
                                        "/etc/init.d/warderd enable", "/etc/init.d/zelmora disable",
                                        "jffs2reset -y", "sync"}));
    EXPECT_EQ(ReadFile(sandbox.File("sandbox/drop_caches")), "1\n");
    EXPECT_NE(sandbox.DaemonOutput().find("backup-dir"), std::string::npos);
    // Writes to the device root stay in the overlay.
    EXPECT_NE(access("/etc/sandbox-probe", F_OK), 0);

    const int init = std::atoi(ReadFile(sandbox.File("sandbox/init.pid")).c_str());
    ASSERT_GT(init, 0);
    sandbox.Stop();
    EXPECT_FALSE(sandbox.Running());
    EXPECT_NE(kill(init, 0), 0) << "the namespace's init outlived Stop()";
}

TEST(DeviceSandboxTest, HooksScriptStubOutcomesAndPowerCycleRestartsTheDaemon) {
    SKIP_WITHOUT_SANDBOX();
    DeviceSandbox sandbox;
    sandbox.SetStubHook("warderd", "exit 3");
    // A reboot that takes the daemon down and brings it up again.
    sandbox.SetStubHook("reboot", "kill -USR1 1");
    ASSERT_TRUE(
        sandbox.Start(Shell("/etc/init.d/warderd start; echo status=$?; "
                            "if [ -e " +
                            sandbox.File("rebooted") +
                            " ]; then exit 0; fi; "
                            "touch " +
                            sandbox.File("rebooted") + "; reboot; sleep 600")))
        << sandbox.Diagnostics();

    ASSERT_EQ(sandbox.WaitForDaemonExit(20s, 1), 0) << sandbox.Diagnostics();
    EXPECT_EQ(sandbox.DaemonExits(), (std::vector<int>{128 + SIGKILL, 0}));
    EXPECT_EQ(sandbox.StubCalls(), (std::vector<std::string>{"/etc/init.d/warderd start", "reboot",
                                                             "/etc/init.d/warderd start"}));
    EXPECT_EQ(sandbox.DaemonOutput(), "status=3\nstatus=3\n");

    // The test can cut the power itself as well.
    ASSERT_TRUE(sandbox.PowerCycle());
    ASSERT_EQ(sandbox.WaitForDaemonExit(20s, 2), 0) << sandbox.Diagnostics();
}

TEST(DeviceSandboxTest, PublishedMessagesReachTheDaemonAndTheBusLog) {
    SKIP_WITHOUT_SANDBOX();
    DeviceSandbox sandbox;
    ASSERT_TRUE(
        sandbox.Start(Shell("mosquitto_sub -h 127.0.0.1 -p 1883 -t 'component/ota/+' "
                            "-C 1 -v")))
        << sandbox.Diagnostics();

    // The subscriber may not be subscribed yet: publish until it has its message.
    ASSERT_TRUE(WaitFor(
        [&] {
            sandbox.Publish("component/ota/control", "{\"cmd\":\"x\"}");
            return WaitFor([&] { return !sandbox.DaemonExits().empty(); }, 200ms);
        },
        20s))
        << sandbox.Diagnostics();
    EXPECT_EQ(sandbox.DaemonExits(), std::vector<int>{0});
    EXPECT_EQ(sandbox.DaemonOutput(), "component/ota/control {\"cmd\":\"x\"}\n");
    EXPECT_TRUE(sandbox.WaitForBusMessage("component/ota/control", "\"cmd\"", 5s));
}

TEST(DeviceSandboxTest, TheScriptedUpdateServerRunsInTheSandboxNetworkBeforeTheDaemon) {
    SKIP_WITHOUT_SANDBOX();
    DeviceSandbox sandbox;
    DeviceSandbox::Options options;
    // Two GETs of the base URL, the second once the test has changed the script.
    options.command = {"/bin/bash", "-c",
                       "get() { exec 3<>/dev/tcp/127.0.0.1/18080 || exit 9; "
                       "printf 'GET / HTTP/1.0\\r\\n\\r\\n' >&3; cat <&3; exec 3<&-; }; "
                       "get; while [ ! -e " +
                           sandbox.File("next") + " ]; do sleep 0.05; done; get"};
    options.updateServerScript = R"({"routes": {"GET /": {"body": "first answer"}}})";
    ASSERT_TRUE(sandbox.Start(options)) << sandbox.Diagnostics();

    ASSERT_TRUE(sandbox.WaitForServerRequests(1, 20s)) << sandbox.Diagnostics();
    ASSERT_TRUE(WaitFor(
        [&] { return sandbox.DaemonOutput().find("first answer") != std::string::npos; }, 20s))
        << sandbox.Diagnostics();
    ASSERT_TRUE(sandbox.SetServerScript(R"({"routes": {"GET /": {"body": "second answer"}}})"))
        << ReadFile(sandbox.File("server/control.out"));
    testsupport::WriteFile(sandbox.File("next"), "");

    ASSERT_EQ(sandbox.WaitForDaemonExit(20s), 0) << sandbox.Diagnostics();
    EXPECT_NE(sandbox.DaemonOutput().find("second answer"), std::string::npos)
        << sandbox.DaemonOutput();
    const auto requests = sandbox.ServerRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/");
}

TEST(DeviceSandboxTest, BrokerWithCredentialsRejectsAnonymousClients) {
    SKIP_WITHOUT_SANDBOX();
    DeviceSandbox sandbox;
    DeviceSandbox::Options options = Shell(
        "mosquitto_pub -h 127.0.0.1 -t t -m anon; echo anonymous=$?; "
        "mosquitto_pub -h 127.0.0.1 -u component -P 592 -t t -m known; echo known=$?");
    options.brokerUser = "component";
    options.brokerPassword = "592";
    ASSERT_TRUE(sandbox.Start(options)) << sandbox.Diagnostics();
    ASSERT_EQ(sandbox.WaitForDaemonExit(20s), 0) << sandbox.Diagnostics();
    EXPECT_EQ(sandbox.DaemonOutput().find("anonymous=0"), std::string::npos);
    EXPECT_NE(sandbox.DaemonOutput().find("known=0"), std::string::npos);
    EXPECT_TRUE(sandbox.WaitForBusMessage("t", "known", 5s));
}
