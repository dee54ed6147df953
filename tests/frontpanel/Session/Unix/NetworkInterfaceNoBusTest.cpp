#include "frontpanel/Session/Unix/NetworkInterface.h"
#include "tests/support/FakeNetworkService.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/ProcessSystemBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::FakeNetworkService;
using testsupport::LogCapture;
using testsupport::PrivateSystemBus;
using testsupport::ProcessSystemBus;

const char kNoBus[] = "Error, Can't connect to network dbus";

// A program of its own: the client singleton must not exist yet, and once
// made it keeps its bus connection for the rest of the process.
TEST(NetworkInterfaceNoBusTest, UnreachableBusLeavesNoClientAndTheNextCallTriesAgain) {
    LogCapture log;
    PrivateSystemBus bus;
    bus.ExportAddress();  // nothing listens there yet

    const struct {
        const char* what;
        std::function<bool()> call;
    } kCalls[] = {
        {"access point", [] { return NetworkInterface::EnableAPMode(true); }},
        {"reset", [] { return NetworkInterface::ResetService(); }},
        {"access point again", [] { return NetworkInterface::EnableAPMode(false); }},
    };
    int attempts = 0;
    for (const auto& c : kCalls) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(log.Find("[EROR]", kNoBus).size(), static_cast<size_t>(++attempts));
    }
    EXPECT_EQ(NetworkInterface::GetInstance(), nullptr);
    EXPECT_EQ(log.Find("[EROR]", kNoBus).size(), static_cast<size_t>(++attempts));
    // The calls never went out, so neither failed as a call.
    EXPECT_EQ(log.Count("Erorr"), 0);

    ASSERT_TRUE(bus.Start()) << bus.LogText();
    ProcessSystemBus processBus;  // the bus stops before the process ends
    FakeNetworkService service;
    ASSERT_TRUE(service.Start()) << service.Output();
    EXPECT_TRUE(NetworkInterface::EnableAPMode(true));
    EXPECT_TRUE(NetworkInterface::ResetService());
    EXPECT_EQ(service.Calls(), (std::vector<std::string>{"EnableAPMode true", "ResetService"}));
    EXPECT_EQ(log.Count(kNoBus), attempts);
    EXPECT_NE(NetworkInterface::GetInstance(), nullptr);
}

}  // namespace
