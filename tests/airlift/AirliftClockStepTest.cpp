// The airlift binary across a step back of the system clock, as a gateway
// sees one at boot: it starts with a guessed time 600 s ahead, and NTP sets
// the clock back while the daemon runs. The clock-shift library moves only
// the daemon's view of the realtime clock; the machine's stays as it is.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>

#include "tests/airlift/AirliftServerFixture.h"
#include "tests/support/clockshift/ClockShift.h"

using namespace airlift_test;
using namespace std::chrono_literals;
using testsupport::ClockShift;
using testsupport::WaitFor;

namespace {

const char* const kCheckPath = "/ota/check-update-ota";
const char* const kKeepaliveTopic = "component/keepalive/airlift";

// The time stamps of the log's lines, oldest line first.
std::vector<std::string> LogStamps(const std::string& path) {
    static const std::regex kStamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\])");
    std::vector<std::string> stamps;
    for (const std::string& line : testsupport::ReadLines(path)) {
        std::smatch match;
        if (std::regex_search(line, match, kStamp)) {
            stamps.push_back(match.str());
        }
    }
    return stamps;
}

class AirliftClockStepTest : public AirliftServerFixture {
protected:
    // Waits until the server had `count` update checks; when it had them,
    // on the test's monotonic clock.
    std::optional<std::chrono::steady_clock::time_point> WaitForChecks(
        size_t count, std::chrono::milliseconds deadline) const {
        if (!WaitFor([&] { return Requests(kCheckPath).size() >= count; }, deadline)) {
            return std::nullopt;
        }
        return std::chrono::steady_clock::now();
    }

    ClockShift m_shift{m_sandbox.File("clock_offset")};
};

TEST_F(AirliftClockStepTest, AfterAStepBackItKeepsCheckingForUpdatesAtItsInterval) {
    m_shift.Set(600);
    m_daemonEnv = {"LD_PRELOAD=" + std::string(ClockShift::Library()), m_shift.Environment(),
                   "ASAN_OPTIONS=verify_asan_link_order=0"};
    WriteFile(Config(), ConfigText(12));  // "random_time" 1: one check a minute
    WriteFile(Info(), "{}\n");
    WriteScript(JsonAnswer(NoOffer()));
    ASSERT_TRUE(Run("")) << m_sandbox.Diagnostics();

    // Connect (10 s, twice), Initial (+5 s) checks at once, then every minute.
    const auto first = WaitForChecks(1, 90s);
    ASSERT_TRUE(first) << m_sandbox.Diagnostics();
    m_shift.Set(0);
    const size_t keepalives = m_sandbox.BusPayloads(kKeepaliveTopic).size();

    const auto second = WaitForChecks(2, 120s);
    ASSERT_TRUE(second) << "no check after the step\n" << m_sandbox.Diagnostics();
    const auto third = WaitForChecks(3, 120s);
    ASSERT_TRUE(third) << "no second check after the step\n" << m_sandbox.Diagnostics();
    // The interval (60 s), not the step: neither 600 s later nor at once. The
    // bounds are wide because a gap is seen through polling on a busy machine.
    for (const auto gap : {*second - *first, *third - *second}) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(gap).count();
        EXPECT_GE(seconds, 30);
        EXPECT_LE(seconds, 120);
    }
    // Its keepalive (10 s) went on too.
    EXPECT_GE(m_sandbox.BusPayloads(kKeepaliveTopic).size(), keepalives + 8)
        << m_sandbox.Diagnostics();
    // The daemon's own clock did go back: its last line is stamped before its first.
    const auto stamps = LogStamps(LogPath());
    ASSERT_GE(stamps.size(), 2u);
    EXPECT_LT(stamps.back(), stamps.front());
    EXPECT_TRUE(m_sandbox.DaemonExits().empty()) << m_sandbox.Diagnostics();
}

}  // namespace
