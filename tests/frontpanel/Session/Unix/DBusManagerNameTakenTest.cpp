#include "tests/frontpanel/Session/Unix/DBusManagerEnvironment.h"

#include <gtest/gtest.h>

namespace {

using testsupport::DBusManagerEnvironment;
using testsupport::WaitFor;

// Another process owns "vora.korvane.io" before the manager asks for it.
::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DBusManagerEnvironment({false, true}));

TEST(DBusManagerNameTakenTest, NameHeldByAnotherProcessIsLostAndTakenOnceFreed) {
    ASSERT_TRUE(DBusManagerEnvironment::NameReportedLost());

    // The daemon goes on; its request stays queued at the bus, which hands the
    // name over when the holder leaves.
    ASSERT_TRUE(DBusManagerEnvironment::holder->Leave());
    auto& log = *DBusManagerEnvironment::log;
    EXPECT_TRUE(WaitFor([&] {
        return log.Has("[INFO]", "Acquire vora.korvane.io well-know name.");
    })) << log.Text();
}

}  // namespace
