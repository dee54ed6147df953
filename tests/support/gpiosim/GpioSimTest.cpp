#include "tests/support/TempDir.h"
#include "tests/support/ThreadState.h"
#include "tests/support/gpiosim/GpioSim.h"
#include "tests/support/gpiosim/GpioSimClient.h"

#include <gpiod.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using std::chrono::milliseconds;

struct ChipCloser {
    void operator()(gpiod_chip* chip) const { gpiod_chip_close(chip); }
};
typedef std::unique_ptr<gpiod_chip, ChipCloser> Chip;

std::vector<int> Values(const std::vector<gpiosim::Sample>& history) {
    std::vector<int> values;
    for (const gpiosim::Sample& sample : history) {
        values.push_back(sample.value);
    }
    return values;
}

class GpioSimTest : public ::testing::Test {
protected:
    void SetUp() override { gpiosim::Reset(); }
    void TearDown() override { gpiosim::Reset(); }
};

}  // namespace

TEST_F(GpioSimTest, ChipsAndLinesExistAsOnTheDevice) {
    Chip leds(gpiod_chip_open_by_name("gpiochip0"));
    Chip buttons(gpiod_chip_open_by_name("gpiochip1"));
    ASSERT_TRUE(leds && buttons);
    EXPECT_NE(nullptr, gpiod_chip_get_line(leds.get(), 0));
    EXPECT_NE(nullptr, gpiod_chip_get_line(leds.get(), 31));
    // The same offset gives the same handle, as libgpiod does.
    EXPECT_EQ(gpiod_chip_get_line(leds.get(), 19), gpiod_chip_get_line(leds.get(), 19));

    errno = 0;
    EXPECT_EQ(nullptr, gpiod_chip_get_line(leds.get(), 32));
    EXPECT_EQ(EINVAL, errno);
    errno = 0;
    EXPECT_EQ(nullptr, gpiod_chip_open_by_name("gpiochip2"));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(-1, gpiosim::Value("gpiochip2", 0));
    EXPECT_FALSE(gpiosim::SetInput("gpiochip0", 32, 1));
}

TEST_F(GpioSimTest, OutputWritesAreRecordedWithTimeStamps) {
    Chip chip(gpiod_chip_open_by_name("gpiochip0"));
    gpiod_line* line = gpiod_chip_get_line(chip.get(), 19);
    ASSERT_NE(nullptr, line);

    errno = 0;
    EXPECT_EQ(-1, gpiod_line_set_value(line, 1)) << "not requested yet";
    EXPECT_EQ(EPERM, errno);

    ASSERT_EQ(0, gpiod_line_request_output(line, "ledv2", 1));
    EXPECT_TRUE(gpiosim::Requested("gpiochip0", 19));
    EXPECT_EQ("ledv2", gpiosim::Consumer("gpiochip0", 19));
    EXPECT_EQ(0, gpiod_line_set_value(line, 0));
    EXPECT_EQ(0, gpiod_line_set_value(line, 0));
    EXPECT_EQ(0, gpiod_line_set_value(line, 7));
    EXPECT_EQ(1, gpiod_line_get_value(line));
    EXPECT_EQ(1, gpiosim::Value("gpiochip0", 19));

    // The request's initial level counts as a write; repeats are kept.
    const std::vector<gpiosim::Sample> history = gpiosim::History("gpiochip0", 19);
    EXPECT_EQ((std::vector<int>{1, 0, 0, 1}), Values(history));
    for (std::size_t i = 1; i < history.size(); ++i) {
        EXPECT_LE(history[i - 1].monotonicNs, history[i].monotonicNs);
        EXPECT_GT(history[i].realtimeNs, 0);
    }
    EXPECT_TRUE(gpiosim::History("gpiochip0", 18).empty());
}

TEST_F(GpioSimTest, SecondRequestOfALineIsBusyUntilReleased) {
    Chip first(gpiod_chip_open_by_name("gpiochip0"));
    Chip second(gpiod_chip_open_by_name("gpiochip0"));
    gpiod_line* mine = gpiod_chip_get_line(first.get(), 16);
    gpiod_line* theirs = gpiod_chip_get_line(second.get(), 16);
    ASSERT_EQ(0, gpiod_line_request_output(mine, "ledv2", 0));

    errno = 0;
    EXPECT_EQ(-1, gpiod_line_request_output(theirs, "other", 0));
    EXPECT_EQ(EBUSY, errno);
    errno = 0;
    EXPECT_EQ(-1, gpiod_line_request_both_edges_events(mine, "again"));
    EXPECT_EQ(EBUSY, errno);
    errno = 0;
    EXPECT_EQ(-1, gpiod_line_get_value(theirs)) << "only the holder reads";
    EXPECT_EQ(EPERM, errno);

    gpiod_line_release(mine);
    EXPECT_FALSE(gpiosim::Requested("gpiochip0", 16));
    EXPECT_EQ(0, gpiod_line_request_output(theirs, "other", 0));
    // Closing a chip gives its requests back.
    second.reset();
    EXPECT_FALSE(gpiosim::Requested("gpiochip0", 16));
}

TEST_F(GpioSimTest, EdgesAreQueuedAndDeliveredThroughAPollableFd) {
    Chip chip(gpiod_chip_open_by_name("gpiochip1"));
    gpiod_line* line = gpiod_chip_get_line(chip.get(), 6);
    ASSERT_EQ(0, gpiod_line_request_both_edges_events(line, "both edge"));
    const int fd = gpiod_line_event_get_fd(line);
    ASSERT_GE(fd, 0);

    const struct timespec shortWait = {0, 20 * 1000 * 1000};
    EXPECT_EQ(0, gpiod_line_event_wait(line, &shortWait)) << "nothing queued: time-out";
    struct pollfd pfd = {fd, POLLIN, 0};
    EXPECT_EQ(0, poll(&pfd, 1, 0));

    ASSERT_TRUE(gpiosim::SetInput("gpiochip1", 6, 0));
    ASSERT_TRUE(gpiosim::SetInput("gpiochip1", 6, 0));  // a bounce repeats the level
    ASSERT_TRUE(gpiosim::SetInput("gpiochip1", 6, 1));
    EXPECT_EQ(1, poll(&pfd, 1, 0));
    EXPECT_EQ(1, gpiod_line_event_wait(line, &shortWait));
    EXPECT_EQ(1, gpiod_line_get_value(line));

    const int expected[] = {GPIOD_LINE_EVENT_FALLING_EDGE, GPIOD_LINE_EVENT_FALLING_EDGE,
                            GPIOD_LINE_EVENT_RISING_EDGE};
    for (int type : expected) {
        gpiod_line_event event;
        ASSERT_EQ(0, gpiod_line_event_read(line, &event));
        EXPECT_EQ(type, event.event_type);
    }
    EXPECT_EQ(0, poll(&pfd, 1, 0)) << "every event taken";
    EXPECT_EQ((std::vector<int>{0, 0, 1}), Values(gpiosim::History("gpiochip1", 6)));

    errno = 0;
    gpiod_line_event event;
    EXPECT_EQ(-1, gpiod_line_event_read(gpiod_chip_get_line(chip.get(), 7), &event))
        << "line not requested for events";
    EXPECT_EQ(EPERM, errno);
}

TEST_F(GpioSimTest, BlockingReadWakesOnInjectedEdgeAndOnRelease) {
    Chip chip(gpiod_chip_open_by_name("gpiochip1"));
    gpiod_line* line = gpiod_chip_get_line(chip.get(), 6);
    ASSERT_EQ(0, gpiod_line_request_both_edges_events(line, "both edge"));

    std::atomic<pid_t> tid(0);
    std::atomic<int> firstResult(99);
    std::atomic<int> secondResult(99);
    std::thread reader([&] {
        tid = testsupport::CurrentTid();
        gpiod_line_event event;
        firstResult = gpiod_line_event_read(line, &event);
        secondResult = gpiod_line_event_read(line, &event);
    });
    ASSERT_TRUE(testsupport::WaitFor([&] { return tid.load() != 0; }));
    ASSERT_TRUE(testsupport::WaitUntilBlocked(tid));
    EXPECT_EQ(99, firstResult.load());
    gpiosim::SetInput("gpiochip1", 6, 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return firstResult.load() == 0; }));

    ASSERT_TRUE(testsupport::WaitUntilBlocked(tid));
    gpiod_line_release(line);
    reader.join();
    EXPECT_EQ(-1, secondResult.load());
}

TEST_F(GpioSimTest, FailureSwitchesCountDownPerChip) {
    gpiosim::SetFailure(gpiosim::Call::Open, "gpiochip1", 2);
    EXPECT_EQ(nullptr, gpiod_chip_open_by_name("gpiochip1"));
    Chip leds(gpiod_chip_open_by_name("gpiochip0"));
    EXPECT_TRUE(leds) << "the other chip is unaffected";
    EXPECT_EQ(nullptr, gpiod_chip_open_by_name("gpiochip1"));
    Chip buttons(gpiod_chip_open_by_name("gpiochip1"));
    EXPECT_TRUE(buttons) << "two failures, then back to normal";
    EXPECT_EQ(2, gpiosim::FailureCount(gpiosim::Call::Open, "gpiochip1"));

    gpiosim::SetFailure(gpiosim::Call::GetLine, "*");
    EXPECT_EQ(nullptr, gpiod_chip_get_line(leds.get(), 19));
    EXPECT_EQ(nullptr, gpiod_chip_get_line(buttons.get(), 6));
    gpiosim::SetFailure(gpiosim::Call::GetLine, "*", 0);
    gpiod_line* led = gpiod_chip_get_line(leds.get(), 19);
    gpiod_line* button = gpiod_chip_get_line(buttons.get(), 6);
    ASSERT_TRUE(led != nullptr && button != nullptr);

    gpiosim::SetFailure(gpiosim::Call::Request, "gpiochip0", 1);
    EXPECT_EQ(-1, gpiod_line_request_output(led, "ledv2", 0));
    EXPECT_FALSE(gpiosim::Requested("gpiochip0", 19));
    EXPECT_EQ(0, gpiod_line_request_output(led, "ledv2", 0));

    ASSERT_EQ(0, gpiod_line_request_both_edges_events(button, "both edge"));
    gpiosim::SetInput("gpiochip1", 6, 0);
    gpiosim::SetFailure(gpiosim::Call::EventWait, "gpiochip1");
    gpiod_line_event event;
    const struct timespec wait = {1, 0};
    EXPECT_EQ(-1, gpiod_line_event_read(button, &event)) << "fails at once, event queued";
    EXPECT_EQ(-1, gpiod_line_event_wait(button, &wait));
    gpiosim::SetFailure(gpiosim::Call::GetValue, "gpiochip1", 1);
    EXPECT_EQ(-1, gpiod_line_get_value(button));
    EXPECT_EQ(0, gpiod_line_get_value(button));

    // Reset clears the switches; the queued event is gone too.
    gpiosim::Reset();
    EXPECT_EQ(0, gpiosim::FailureCount(gpiosim::Call::EventWait, ""));
    const struct timespec none = {0, 0};
    EXPECT_EQ(0, gpiod_line_event_wait(button, &none));
    EXPECT_TRUE(gpiosim::Requested("gpiochip1", 6)) << "open handles keep their requests";
}

TEST_F(GpioSimTest, WaitForSeesAWriteFromAnotherThread) {
    Chip chip(gpiod_chip_open_by_name("gpiochip0"));
    gpiod_line* line = gpiod_chip_get_line(chip.get(), 15);
    ASSERT_EQ(0, gpiod_line_request_output(line, "ledv2", 0));
    EXPECT_FALSE(gpiosim::WaitFor("gpiochip0", 15, 1, milliseconds(20)));
    std::thread writer([line] { gpiod_line_set_value(line, 1); });
    EXPECT_TRUE(gpiosim::WaitFor("gpiochip0", 15, 1, milliseconds(10000)));
    EXPECT_TRUE(gpiosim::WaitForHistory("gpiochip0", 15, 2, milliseconds(10000)));
    writer.join();
}

namespace {

// The probe program (real libgpiod) with the simulator preloaded.
class PreloadedProbe {
public:
    explicit PreloadedProbe(const testsupport::TempDir& dir, const std::string& fail = "")
        : m_socket(dir.File("gpiosim.sock")), m_log(dir.File("gpiosim.log")) {
        std::vector<std::string> env = {"LD_PRELOAD=" GPIOSIM_LIBRARY, "GPIOSIM_SOCKET=" + m_socket,
                                        "GPIOSIM_LOG=" + m_log,
                                        // A sanitized build preloads an instrumented library.
                                        "ASAN_OPTIONS=verify_asan_link_order=0"};
        if (!fail.empty()) {
            env.push_back("GPIOSIM_FAIL=" + fail);
        }
        for (char** var = environ; *var != nullptr; ++var) {
            const std::string text = *var;
            if (text.compare(0, 11, "LD_PRELOAD=") != 0 &&
                text.compare(0, 13, "ASAN_OPTIONS=") != 0) {
                env.push_back(text);
            }
        }
        std::vector<char*> envp;
        for (std::string& text : env) {
            envp.push_back(&text[0]);
        }
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(GPIOSIM_PROBE), nullptr};
        if (posix_spawn(&m_pid, GPIOSIM_PROBE, nullptr, nullptr, argv, envp.data()) != 0) {
            m_pid = -1;
        }
    }
    ~PreloadedProbe() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Exit status, or -1 when it did not end within the deadline.
    int Wait(milliseconds deadline) {
        int status = 0;
        const bool ended = testsupport::WaitFor(
            [&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, deadline);
        if (!ended) {
            return -1;
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Waits until the probe serves and holds both its lines.
    bool WaitUntilReady(gpiosim::GpioSimClient& client) {
        return m_pid > 0 && client.WaitUntilServing(milliseconds(10000)) &&
               testsupport::WaitFor([&] {
                   return client.Requested("gpiochip0", 19) && client.Requested("gpiochip1", 6);
               });
    }
    bool Started() const { return m_pid > 0; }
    const std::string& Socket() const { return m_socket; }
    const std::string& LogPath() const { return m_log; }

private:
    std::string m_socket;
    std::string m_log;
    pid_t m_pid = -1;
};

int RunCtl(const std::string& args) {
    const std::string command = std::string(GPIOSIM_CTL) + " " + args + " >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(GpioSimPreloadTest, AnotherProcessIsDrivenThroughTheSocketAndLogsEveryChange) {
    testsupport::TempDir dir;
    PreloadedProbe probe(dir);
    gpiosim::GpioSimClient client(probe.Socket());
    ASSERT_TRUE(probe.WaitUntilReady(client));

    ASSERT_TRUE(client.SetInput("gpiochip1", 6, 1));
    ASSERT_TRUE(client.WaitFor("gpiochip0", 19, 1, milliseconds(10000)));
    // The probe mirrors the press and ends, taking its server with it.
    EXPECT_EQ(0, RunCtl("--socket " + probe.Socket() + " press"));
    EXPECT_EQ(0, probe.Wait(milliseconds(10000)));

    // The probe's writes (the request's 0, then the mirrored levels) among the inputs.
    std::istringstream log(testsupport::ReadFile(probe.LogPath()));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        long long ns = 0;
        std::string chip;
        int offset = 0, value = 0;
        ASSERT_TRUE(static_cast<bool>(fields >> ns >> chip >> offset >> value)) << line;
        EXPECT_GT(ns, 0);
        lines.push_back(chip + " " + std::to_string(offset) + " " + std::to_string(value));
    }
    EXPECT_EQ((std::vector<std::string>{"gpiochip0 19 0", "gpiochip1 6 1", "gpiochip0 19 1",
                                        "gpiochip1 6 0", "gpiochip0 19 0"}),
              lines);
}

TEST(GpioSimPreloadTest, ControlCommandsAnswerAsDocumented) {
    testsupport::TempDir dir;
    PreloadedProbe probe(dir);
    gpiosim::GpioSimClient client(probe.Socket());
    ASSERT_TRUE(probe.WaitUntilReady(client));

    EXPECT_EQ("ok 1 probe", client.Command("requested gpiochip0 19"));
    EXPECT_EQ("ok 0", client.Command("requested gpiochip0 18"));
    EXPECT_EQ("ok 0", client.Command("get gpiochip0 19"));
    EXPECT_EQ(1u, client.History("gpiochip0", 19).size());
    EXPECT_EQ(0, client.History("gpiochip0", 19)[0].value);
    EXPECT_EQ(0, client.Command("history gpiochip0 18").compare("ok"));
    EXPECT_EQ(0, client.Command("get gpiochip9 1").compare(0, 6, "error "));
    EXPECT_EQ(0, client.Command("bogus").compare(0, 6, "error "));
    EXPECT_EQ(0, client.Command("fail nothing * 1").compare(0, 6, "error "));
    EXPECT_EQ(1, RunCtl("--socket " + probe.Socket() + " get gpiochip0 99"));

    // A wait failure switched on from outside ends the probe's read.
    EXPECT_TRUE(client.SetFailure(gpiosim::Call::EventWait, "gpiochip1", 1));
    EXPECT_TRUE(client.SetInput("gpiochip1", 6, 1));
    EXPECT_EQ(6, probe.Wait(milliseconds(10000)));
}

TEST(GpioSimPreloadTest, FailureSwitchesFromTheEnvironment) {
    const struct {
        const char* fail;
        int status;
    } kCases[] = {
        {"open:gpiochip1", 3},
        {"getline", 4},
        {"request:gpiochip0:1", 5},
        {"getvalue:*:1,request:gpiochip1", 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fail);
        testsupport::TempDir dir;
        PreloadedProbe probe(dir, c.fail);
        ASSERT_TRUE(probe.Started());
        EXPECT_EQ(c.status, probe.Wait(milliseconds(10000)));
    }
}
