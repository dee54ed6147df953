#include "tests/frontpanel/Session/Unix/DBusManagerEnvironment.h"
#include "tests/support/BusPeer.h"

#include <gtest/gtest.h>

namespace {

using testsupport::BusPeer;
using testsupport::DBusManagerEnvironment;

// The bus's policy does not let the daemon own "vora.korvane.io".
::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DBusManagerEnvironment({true, false}));

TEST(DBusManagerNameRefusedTest, NameRefusedByThePolicyIsLost) {
    ASSERT_TRUE(DBusManagerEnvironment::NameReportedLost());
    BusPeer peer(DBusManagerEnvironment::bus->Address());
    ASSERT_TRUE(peer.Connected()) << peer.Error();
    EXPECT_FALSE(peer.HasOwner("vora.korvane.io"));
}

}  // namespace
