#include "tests/frontpanel/Session/Unix/DBusManagerEnvironment.h"
#include "tests/support/BusPeer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::BusPeer;
using testsupport::DBusManagerEnvironment;
using testsupport::WaitFor;

// The name is free on a bus that lets the daemon own it.
::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DBusManagerEnvironment({}));

bool Logged(const std::string& text) {
    return WaitFor([&] { return DBusManagerEnvironment::log->Has("[INFO]", text); });
}

TEST(DBusManagerTest, OwnsTheNameAndExportsTheInterfaceAtRoot) {
    EXPECT_EQ(DBusManagerEnvironment::startResult, 0);
    EXPECT_TRUE(Logged("Acquire a instance of DBus daemon"));
    ASSERT_TRUE(Logged("Acquire vora.korvane.io well-know name."));
    EXPECT_EQ(DBusManagerEnvironment::log->Count("Lost"), 0);

    BusPeer peer(DBusManagerEnvironment::bus->Address());
    ASSERT_TRUE(peer.Connected()) << peer.Error();
    EXPECT_TRUE(peer.HasOwner("vora.korvane.io"));
    std::string xml;
    ASSERT_EQ(peer.Call("vora.korvane.io", "/", "org.freedesktop.DBus.Introspectable", "Introspect",
                        "()", &xml),
              "");
    EXPECT_NE(xml.find("<interface name=\"vora.korvane.io.IOController\">"), std::string::npos)
        << xml;
}

TEST(DBusManagerTest, IOInterfaceAnswersWithGIOsStandardErrors) {
    ASSERT_TRUE(Logged("Acquire vora.korvane.io well-know name."));
    const struct {
        const char* what;
        const char* interface;
        const char* method;
        const char* arguments;
        const char* error;
    } kCases[] = {
        {"method call", "vora.korvane.io.IOController", "EnableAPMode", "(true,)",
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"method call without arguments", "vora.korvane.io.IOController", "Status", "()",
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"property read", "org.freedesktop.DBus.Properties", "Get",
         "('vora.korvane.io.IOController', 'State')", "org.freedesktop.DBus.Error.InvalidArgs"},
        {"property write", "org.freedesktop.DBus.Properties", "Set",
         "('vora.korvane.io.IOController', 'State', <1>)",
         "org.freedesktop.DBus.Error.InvalidArgs"},
    };
    BusPeer peer(DBusManagerEnvironment::bus->Address());
    ASSERT_TRUE(peer.Connected()) << peer.Error();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(peer.Call("vora.korvane.io", "/", c.interface, c.method, c.arguments), c.error)
            << peer.Error();
    }
    // GIO answered; the handlers, which only log, never ran.
    EXPECT_EQ(DBusManagerEnvironment::log->Count("DBUS"), 0);
}

}  // namespace
