#include "frontpanel/Session/Unix/NetworkInterface.h"
#include "tests/support/FakeNetworkService.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainLoopThread.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/ProcessSystemBus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::FakeNetworkService;
using testsupport::LogCapture;
using testsupport::MainLoopThread;
using testsupport::PrivateSystemBus;
using testsupport::ProcessSystemBus;
using testsupport::WaitFor;

const char kLost[] = "vora.korvane.network is lost";
const char kAcquired[] = "vora.korvane.network is acquired";
const char kAPModeFailed[] = "Erorr, Enable AP Mode failed";
const char kResetFailed[] = "Erorr, Call ResetService failed";

// The client is a process-wide singleton bound for good to the process's
// system-bus connection, so the whole program shares one bus, one log and one
// thread running the default main context (the daemon's D-Bus thread).
class ClientEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        log = std::make_unique<LogCapture>();
        bus = std::make_unique<PrivateSystemBus>();
        ASSERT_TRUE(bus->Start()) << bus->LogText();
        processBus = std::make_unique<ProcessSystemBus>();
        ASSERT_TRUE(processBus->Connected()) << processBus->Error();
        loop = std::make_unique<MainLoopThread>();
    }

    void TearDown() override {
        loop.reset();
        bus->Stop();
        processBus.reset();
        log.reset();
    }

    static inline std::unique_ptr<LogCapture> log;
    static inline std::unique_ptr<PrivateSystemBus> bus;
    static inline std::unique_ptr<ProcessSystemBus> processBus;
    static inline std::unique_ptr<MainLoopThread> loop;
};

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ClientEnvironment);

LogCapture& Log() { return *ClientEnvironment::log; }

// Waits until `text` has been logged `count` times in all.
bool LoggedTimes(const std::string& text, int count) {
    return WaitFor([&] { return Log().Count(text) >= count; }) && Log().Count(text) == count;
}

// Every test starts with the service on the bus and the client holding a
// proxy for it, and leaves with the service gone and the client knowing it:
// the tests hold in any order, alone or together in one process.
class NetworkInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartService({})); }

    void TearDown() override { StopService(); }

    // Starts the service (in place of the current one) and waits until the
    // client has followed it.
    bool StartService(const FakeNetworkService::Options& options) {
        StopService();
        const int acquired = Log().Count(kAcquired);
        service = std::make_unique<FakeNetworkService>(options);
        if (!service->Start()) {
            ADD_FAILURE() << service->Output();
            return false;
        }
        if (s_clientCreated) {
            return LoggedTimes(kAcquired, acquired + 1);
        }
        s_clientCreated = NetworkInterface::GetInstance() != nullptr;
        return s_clientCreated;
    }

    // Ends the service, if one runs, and waits until the client has seen it go.
    void StopService() {
        if (!service || !service->Running()) {
            return;
        }
        const int lost = Log().Count(kLost);
        service->Stop();
        EXPECT_TRUE(LoggedTimes(kLost, lost + 1));
    }

    std::unique_ptr<FakeNetworkService> service;
    static inline bool s_clientCreated = false;
};

struct ClientCall {
    const char* what;
    std::function<bool()> call;
    // The line the service records, and the client's failure text.
    const char* recorded;
    const char* failure;
};

const ClientCall kCalls[] = {
    {"access point on", [] { return NetworkInterface::EnableAPMode(true); }, "EnableAPMode true",
     kAPModeFailed},
    {"access point off", [] { return NetworkInterface::EnableAPMode(false); }, "EnableAPMode false",
     kAPModeFailed},
    {"reset", [] { return NetworkInterface::ResetService(); }, "ResetService", kResetFailed},
};

TEST_F(NetworkInterfaceTest, CallsReachTheServiceWithTheirArguments) {
    const size_t errors = Log().Find("[EROR]", "").size();
    std::vector<std::string> expected;
    for (const ClientCall& c : kCalls) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.call());
        expected.push_back(c.recorded);
        EXPECT_EQ(service->Calls(), expected);
    }
    EXPECT_EQ(Log().Find("[EROR]", "").size(), errors);
}

TEST_F(NetworkInterfaceTest, ErrorAnswerFailsTheCall) {
    FakeNetworkService::Options failing;
    failing.fail = true;
    ASSERT_TRUE(StartService(failing));
    std::vector<std::string> expected;
    for (const ClientCall& c : kCalls) {
        SCOPED_TRACE(c.what);
        const int failures = Log().Count(c.failure);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(Log().Find("[EROR]", c.failure).size(), static_cast<size_t>(failures + 1));
        // The call did arrive; only the answer was an error.
        expected.push_back(c.recorded);
        EXPECT_EQ(service->Calls(), expected);
    }
}

TEST_F(NetworkInterfaceTest, ServiceThatLeavesIsNotCalledUntilItReturns) {
    const struct {
        const char* what;
        std::function<bool(FakeNetworkService&)> leave;
        std::function<bool(FakeNetworkService&)> rejoin;
    } kWays[] = {
        {"gives its name back", [](FakeNetworkService& s) { return s.Leave(); },
         [](FakeNetworkService& s) { return s.Rejoin(); }},
        {"ends and starts again",
         [](FakeNetworkService& s) {
             s.Stop();
             return !s.Running();
         },
         [](FakeNetworkService& s) { return s.Start(); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.what);
        const int lost = Log().Count(kLost);
        const int acquired = Log().Count(kAcquired);
        ASSERT_TRUE(way.leave(*service));
        ASSERT_TRUE(LoggedTimes(kLost, lost + 1)) << Log().Text();
        EXPECT_EQ(Log().Find("[INFO]", kLost).size(), static_cast<size_t>(lost + 1));

        const size_t arrived = service->Calls().size();
        for (const ClientCall& c : kCalls) {
            SCOPED_TRACE(c.what);
            const int failures = Log().Count(c.failure);
            EXPECT_FALSE(c.call());
            EXPECT_EQ(Log().Find("[EROR]", c.failure).size(), static_cast<size_t>(failures + 1));
        }
        EXPECT_EQ(service->Calls().size(), arrived);

        ASSERT_TRUE(way.rejoin(*service)) << service->Output();
        ASSERT_TRUE(LoggedTimes(kAcquired, acquired + 1)) << Log().Text();
        EXPECT_EQ(Log().Find("[INFO]", kAcquired).size(), static_cast<size_t>(acquired + 1));
        std::vector<std::string> expected = service->Calls();
        for (const ClientCall& c : kCalls) {
            SCOPED_TRACE(c.what);
            EXPECT_TRUE(c.call());
            expected.push_back(c.recorded);
        }
        EXPECT_EQ(service->Calls(), expected);
    }
}

TEST_F(NetworkInterfaceTest, OwnerChangesOfAnotherNameChangeNothing) {
    const int lost = Log().Count(kLost);
    const int acquired = Log().Count(kAcquired);
    FakeNetworkService::Options otherOptions;
    otherOptions.name = "vora.korvane.networkd";
    FakeNetworkService other(otherOptions);
    ASSERT_TRUE(other.Start()) << other.Output();
    ASSERT_TRUE(other.Leave());
    other.Stop();

    EXPECT_TRUE(NetworkInterface::ResetService());
    EXPECT_EQ(service->Calls(), std::vector<std::string>{"ResetService"});
    EXPECT_TRUE(other.Calls().empty());

    // The bus reports owner changes in order, so once the service's own
    // departure is seen, the other name's changes have been handled before it.
    ASSERT_TRUE(service->Leave());
    ASSERT_TRUE(LoggedTimes(kLost, lost + 1)) << Log().Text();
    EXPECT_EQ(Log().Count(kAcquired), acquired);
    ASSERT_TRUE(service->Rejoin());
    ASSERT_TRUE(LoggedTimes(kAcquired, acquired + 1)) << Log().Text();
}

}  // namespace
