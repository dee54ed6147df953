#include "frontpanel/IOManager/Button.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/gpiosim/GpioSim.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

const char* const kChip = "gpiochip1";
const unsigned int kLine = 6;
const milliseconds kDeadline(10000);

// What the IO object would receive.
class Receiver {
public:
    Receiver()
        : functor(CBMemberTranslator1<bool, Receiver, void (Receiver::*)(bool)>(
              *this, &Receiver::OnChange)) {}
    void OnChange(bool pressed) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back(pressed);
        m_cond.notify_all();
    }
    bool WaitForCount(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, kDeadline, [&] { return m_reports.size() >= count; });
    }
    std::vector<bool> Reports() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.clear();
    }
    CBFunctor1<bool> functor;

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<bool> m_reports;
};

// The receiver pointer is class-wide and cannot be taken back: one receiver
// for the whole test program, cleared per test, so it never dangles.
Receiver& TheReceiver() {
    static Receiver* receiver = new Receiver;
    return *receiver;
}

int ThreadCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dir != nullptr && readdir(dir) != nullptr) {
        ++count;
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return count;
}

// Milliseconds of the local time stamp "[YYYY-MM-DD hh:mm:ss.mmm]" in a log line.
long long StampMillis(const std::string& line) {
    struct tm tm = {};
    int millis = 0;
    const std::string::size_type open = line.find("][") + 1;
    if (std::sscanf(line.c_str() + open, "[%d-%d-%d %d:%d:%d.%d]", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis) != 7) {
        return -1;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    return static_cast<long long>(mktime(&tm)) * 1000 + millis;
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpiosim::Reset();
        receiver.Clear();
    }
    void TearDown() override {
        // The event thread is cancelled where the daemon's would be: in its wait.
        if (button && gpiosim::Requested(kChip, kLine)) {
            EXPECT_TRUE(gpiosim::WaitUntilWaiting(kChip, kLine, kDeadline));
        }
        button.reset();
        gpiosim::Reset();
    }
    // Builds the button and waits until its thread waits on the line.
    void StartButton() {
        button.reset(new Button());
        ASSERT_TRUE(gpiosim::Requested(kChip, kLine));
        EXPECT_TRUE(Button::RecvFunctor(&receiver.functor));
    }
    // Sets the level and waits for the log line it leads to.
    bool Press(int level, int expectedLines) {
        gpiosim::SetInput(kChip, kLine, level);
        return testsupport::WaitFor([&] { return log.Count("Button value") >= expectedLines; },
                                    kDeadline);
    }

    testsupport::LogCapture log;
    Receiver& receiver = TheReceiver();
    std::unique_ptr<Button> button;
};

}  // namespace

// First in the file: in a program run as a whole, later tests register a receiver.
TEST_F(ButtonTest, EdgeWithoutAReceiverIsOnlyLogged) {
    button.reset(new Button());
    ASSERT_TRUE(Press(0, 1));
    EXPECT_TRUE(log.Has("[WARN]", "Button value 0"));
    EXPECT_FALSE(Button::RecvFunctor(nullptr));
}

TEST_F(ButtonTest, EachEdgeIsReportedOnceWithTheLevelItLeft) {
    StartButton();
    EXPECT_EQ("both edge", gpiosim::Consumer(kChip, kLine));
    ASSERT_TRUE(Press(0, 1));
    ASSERT_TRUE(Press(0, 2));  // a bounce: the same level again
    ASSERT_TRUE(Press(1, 3));
    ASSERT_TRUE(receiver.WaitForCount(3));
    EXPECT_EQ((std::vector<bool>{true, true, false}), receiver.Reports());
    EXPECT_EQ(2u, log.Find("[WARN]", "Button value 0").size());
    EXPECT_EQ(1u, log.Find("[WARN]", "Button value 1").size());
    EXPECT_EQ(0, log.Count("[EROR]"));
}

TEST_F(ButtonTest, FailedLevelReadReportsNothing) {
    StartButton();
    gpiosim::SetFailure(gpiosim::Call::GetValue, kChip, 1);
    gpiosim::SetInput(kChip, kLine, 0);
    ASSERT_TRUE(Press(1, 1));
    ASSERT_TRUE(receiver.WaitForCount(1));
    EXPECT_EQ((std::vector<bool>{false}), receiver.Reports());
    EXPECT_EQ(1, gpiosim::FailureCount(gpiosim::Call::GetValue, kChip));
    EXPECT_EQ(0, log.Count("Button value 0"));
}

TEST_F(ButtonTest, FailedWaitIsLoggedAndRetriedAfterTwoPointOneSeconds) {
    gpiosim::SetFailure(gpiosim::Call::EventWait, kChip, 2);
    StartButton();
    const std::string failure = "Failed to wait for event triggered by pin.";
    ASSERT_TRUE(testsupport::WaitFor([&] { return log.Count(failure) >= 2; }, kDeadline));
    // The third wait blocks and gets the next edge.
    ASSERT_TRUE(Press(0, 1));
    ASSERT_TRUE(receiver.WaitForCount(1));
    EXPECT_EQ((std::vector<bool>{true}), receiver.Reports());

    const std::vector<std::string> lines = log.Find("[EROR]", failure);
    ASSERT_EQ(2u, lines.size());
    const long long gap = StampMillis(lines[1]) - StampMillis(lines[0]);
    EXPECT_GE(gap, 2100) << lines[0] << "\n" << lines[1];
    EXPECT_EQ(2, gpiosim::FailureCount(gpiosim::Call::EventWait, kChip));
}

TEST_F(ButtonTest, SetUpFailureLeavesTheDaemonWithoutAButton) {
    const struct {
        gpiosim::Call call;
        const char* line;
    } kCases[] = {
        {gpiosim::Call::Open, "Failed to open gpiochip."},
        {gpiosim::Call::GetLine, "Failed to get chip line 6."},
        {gpiosim::Call::Request, "Failed to request line for both edges events."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        gpiosim::Reset();
        log.Clear();
        gpiosim::SetFailure(c.call, kChip);
        const int threads = ThreadCount();
        button.reset(new Button());
        EXPECT_EQ(threads, ThreadCount()) << "no event thread";
        EXPECT_TRUE(log.Has("[EROR]", c.line));
        EXPECT_EQ(1, log.Count("[EROR]")) << "the later steps are not tried";
        EXPECT_FALSE(gpiosim::Requested(kChip, kLine));
        EXPECT_EQ(1, gpiosim::FailureCount(c.call, kChip));
        button.reset();
    }
    gpiosim::Reset();
    button.reset(new Button());
    EXPECT_TRUE(gpiosim::WaitUntilWaiting(kChip, kLine, kDeadline))
        << "with the line, the event thread waits on it";
}
