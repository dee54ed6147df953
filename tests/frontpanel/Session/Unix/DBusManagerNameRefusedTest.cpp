#include "tests/frontpanel/Session/Unix/DBusManagerEnvironment.h"
#include "tests/support/BusPeer.h"

#include <gtest/gtest.h>

namespace {

using testsupport::BusPeer;
using testsupport::DBusManagerEnvironment;
using testsupport::WaitFor;

// The bus's policy does not let the daemon own "vora.korvane.io".
::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DBusManagerEnvironment({true, false}));

TEST(DBusManagerNameRefusedTest, NameRefusedByThePolicyIsLost) {
    auto& log = *DBusManagerEnvironment::log;
    EXPECT_EQ(DBusManagerEnvironment::startResult, 0);
    ASSERT_TRUE(WaitFor([&] { return log.Has("[INFO]", "Lost vora.korvane.io well-know name."); }))
        << log.Text();
    EXPECT_TRUE(log.Has("[INFO]", "Acquire a instance of DBus daemon"));
    EXPECT_EQ(log.Count("Acquire vora.korvane.io"), 0);
    BusPeer peer(DBusManagerEnvironment::bus->Address());
    ASSERT_TRUE(peer.Connected()) << peer.Error();
    EXPECT_FALSE(peer.HasOwner("vora.korvane.io"));
}

}  // namespace
