#include "frontpanel/IOManager/IO.h"

#include "tests/support/IOProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

namespace panel = testsupport::panel;

class IODisabledTest : public ::testing::Test {
protected:
    IODisabledTest() : io(testsupport::StartIO("v4")), log(testsupport::IOEnvironment("v4").log) {}

    IO& io;
    testsupport::LogCapture& log;
};

TEST_F(IODisabledTest, OtherVersionRequestsNoLineAndBuildsNoTable) {
    EXPECT_EQ(io.LedVersion(), "v4");
    for (int line : {19, 18, 16, 15}) {
        EXPECT_FALSE(panel::LedRequestedAsOutput(line)) << "line " << line;
    }
    EXPECT_TRUE(io.CodeTable().empty());
    EXPECT_TRUE(io.EventTable().empty());
}

TEST_F(IODisabledTest, EveryCodeIsDroppedAndTheButtonThreadOnlyComplains) {
    io.Start();
    EXPECT_TRUE(testsupport::WaitFor([&] { return log.Has("[EROR]", "Wrong led version."); },
                                     std::chrono::seconds(15)));

    for (const char* code : {"0000", "0001", "21", "2301", "3211"}) {
        io.Inform(code);
    }
    // The queue holds 2048 codes: once this many more were taken, the
    // request thread has served the codes above.
    for (int i = 0; i < 4096; ++i) {
        io.Inform("9999");
    }
    EXPECT_EQ(log.Count("Indicate ledpos"), 0);
    for (int line : {19, 18, 16, 15}) {
        EXPECT_TRUE(panel::LedWrites(line).empty()) << "line " << line;
    }
}

}  // namespace
