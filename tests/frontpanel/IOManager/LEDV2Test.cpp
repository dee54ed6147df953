#include "common/Sources/Timer/SysTemTimer.h"
#include "frontpanel/IOManager/LEDV2.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gpiosim/GpioSim.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <climits>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kChip = "gpiochip0";
const int kLine = 19;

const LEDV2::Action kSet = 1;
const LEDV2::Action kHold = 2;
const LEDV2::Action kBlink = 3;

std::atomic<unsigned int> g_seconds(1000000);
unsigned int FakeSeconds() { return g_seconds.load(); }

unsigned int SelfId() { return static_cast<unsigned int>(pthread_self()); }

bool SameRequest(const LEDV2::Request& a, const LEDV2::Request& b) {
    return a.state == b.state && a.action == b.action && a.duty == b.duty && a.num == b.num &&
           a.time == b.time && a.priority == b.priority;
}

// One LED on line 19 of the simulator, driven by this thread's timer table on
// a fake clock: Pass() is one second of the request thread's loop.
class LEDV2Test : public ::testing::Test {
protected:
    void SetUp() override {
        gpiosim::Reset();
        g_seconds = 1000000;
        SysTemTimer::SetClockSource(&FakeSeconds);
        table = SysTemTimer::GetInstance();
        led.reset(new LEDV2(kLine));
        led->Init();
        log.Clear();
    }
    void TearDown() override {
        led.reset();
        SysTemTimer::ResetInstance();
        SysTemTimer::SetClockSource(nullptr);
    }

    void Pass(unsigned int seconds = 1) {
        g_seconds += seconds;
        table->Process();
    }
    int Level() const { return gpiosim::Value(kChip, kLine); }
    // Every write since Init (the request's initial 0 left out).
    std::vector<int> Writes() const {
        std::vector<int> values;
        const std::vector<gpiosim::Sample> history = gpiosim::History(kChip, kLine);
        for (std::size_t i = 1; i < history.size(); ++i) {
            values.push_back(history[i].value);
        }
        return values;
    }
    std::size_t WriteCount() const { return Writes().size(); }
    // Puts the line to `level` through a set request at level 0.
    void StartFrom(int level) { led->Indicate(level != 0 ? 1 : 3, kSet, 0, 0, 0, 0); }

    testsupport::LogCapture log;
    SysTemTimer* table = nullptr;
    std::unique_ptr<LEDV2> led;
};

}  // namespace

TEST_F(LEDV2Test, InitRequestsTheLineAsOutputAtZero) {
    EXPECT_TRUE(gpiosim::Requested(kChip, kLine));
    EXPECT_EQ("ledv2", gpiosim::Consumer(kChip, kLine));
    EXPECT_EQ(0, Level());
    EXPECT_FALSE(gpiosim::Requested(kChip, 18));
    led.reset();
    EXPECT_FALSE(gpiosim::Requested(kChip, kLine)) << "the destructor gives the line back";
}

TEST_F(LEDV2Test, StatesDriveTheLineAsTheTableSays) {
    const struct {
        LEDV2::State state;
        int from;
        int expected;
    } kCases[] = {
        {0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {2, 0, 1}, {3, 1, 0},
        {4, 1, 0}, {5, 0, 0}, {5, 1, 1}, {6, 1, 1}, {0xFFFFFFFFu, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " from " + std::to_string(c.from));
        // Through Set...
        StartFrom(c.from);
        std::size_t before = WriteCount();
        EXPECT_TRUE(led->Set(c.state));
        EXPECT_EQ(c.expected, Level());
        EXPECT_EQ(c.state == 0 || c.state >= 5 ? before : before + 1, WriteCount());
        // ...and through a set request, which is recorded as the current one.
        StartFrom(c.from);
        led->Indicate(c.state, kSet, 4, 5, 6, 0);
        EXPECT_EQ(c.expected, Level());
        EXPECT_TRUE(SameRequest({c.state, kSet, 4, 5, 6, 0}, led->CurrentRequest()));
    }
}

TEST_F(LEDV2Test, HoldDrivesTheStateAndPutsBackTheLevelReadBefore) {
    led->Indicate(7, kSet, 0, 0, 0, 0);  // a set request to keep
    led->Indicate(1, kHold, 0, 0, 3, 0);
    EXPECT_EQ(1, Level());
    EXPECT_EQ(1, table->Count());
    Pass();
    Pass();
    EXPECT_EQ((std::vector<int>{1}), Writes());
    Pass();
    EXPECT_EQ((std::vector<int>{1, 0}), Writes()) << "the level read when the hold began";
    EXPECT_EQ(0, table->Count());
    EXPECT_EQ(7u, led->CurrentRequest().state) << "a hold is not a set request";
    Pass(5);
    EXPECT_EQ(2u, WriteCount());
}

TEST_F(LEDV2Test, SetCutsAHoldShortAndNothingIsWrittenBack) {
    led->Indicate(1, kHold, 0, 0, 3, 0);
    Pass();
    led->Indicate(2, kSet, 0, 0, 0, 0);
    EXPECT_EQ(0, table->Count());
    EXPECT_EQ(1, log.Count("cancel hold timer id[0] at thread["));
    for (int i = 0; i < 6; ++i) {
        Pass();
    }
    EXPECT_EQ((std::vector<int>{1, 1}), Writes());
    EXPECT_EQ(1, Level());
}

TEST_F(LEDV2Test, FiniteBlinkTogglesTwiceNumTimesAndEndsWhereItBegan) {
    const struct {
        unsigned int num;
        unsigned int duty;
        int from;
    } kCases[] = {{1, 1, 0}, {3, 2, 1}, {2, 5, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("num " + std::to_string(c.num) + " duty " + std::to_string(c.duty));
        StartFrom(c.from);
        const std::size_t start = WriteCount();
        led->Indicate(0, kBlink, c.duty, c.num, 0, 0);
        EXPECT_EQ(start, WriteCount()) << "the first toggle comes one period later";

        // Which seconds wrote, and which value.
        std::vector<unsigned int> seconds;
        std::vector<int> values;
        const unsigned int last = 2 * c.num * c.duty;
        for (unsigned int s = 1; s <= last + c.duty + 2; ++s) {
            const std::size_t before = WriteCount();
            Pass();
            if (WriteCount() != before) {
                seconds.push_back(s);
                values.push_back(Level());
            }
            if (s == last + c.duty - 1) {
                EXPECT_EQ(1, table->Count()) << "still running one period after the last toggle";
            }
        }
        std::vector<unsigned int> expectedSeconds;
        std::vector<int> expectedValues;
        for (unsigned int t = 1; t <= 2 * c.num; ++t) {
            expectedSeconds.push_back(t * c.duty);
            expectedValues.push_back(t % 2 == 1 ? 1 - c.from : c.from);
        }
        EXPECT_EQ(expectedSeconds, seconds);
        EXPECT_EQ(expectedValues, values);
        EXPECT_EQ(0, table->Count());
    }
}

TEST_F(LEDV2Test, SetCutsAnEndlessBlinkAndBecomesTheCurrentRequest) {
    led->Indicate(0, kBlink, 1, 0, 0, 0);
    for (int i = 0; i < 9; ++i) {
        Pass();
    }
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1}), Writes());
    led->Indicate(3, kSet, 0, 0, 0, 0);
    EXPECT_EQ(0, Level());
    EXPECT_EQ(0, table->Count());
    EXPECT_EQ(1, log.Count("cancel blink timer id[0] at thread ["));
    EXPECT_TRUE(SameRequest({3, kSet, 0, 0, 0, 0}, led->CurrentRequest()));
    for (int i = 0; i < 5; ++i) {
        Pass();
    }
    EXPECT_EQ(10u, WriteCount());
}

TEST_F(LEDV2Test, TheSameBlinkAgainRestartsItsPeriod) {
    led->Indicate(3, kBlink, 3, 0, 0, 0);
    Pass(2);
    EXPECT_TRUE(Writes().empty());
    // Two seconds into a three-second period: the new blink counts from now.
    led->Indicate(3, kBlink, 3, 0, 0, 0);
    EXPECT_EQ(1, table->Count());
    Pass(2);
    EXPECT_TRUE(Writes().empty()) << "the first blink's period would have ended here";
    Pass(1);
    EXPECT_EQ((std::vector<int>{1}), Writes());
    Pass(3);
    EXPECT_EQ((std::vector<int>{1, 0}), Writes());
}

TEST_F(LEDV2Test, SecondFiniteBlinkAfterOneCutShortMakesAllItsToggles) {
    led->Indicate(0, kBlink, 1, 2, 0, 0);
    Pass();
    Pass();
    Pass();
    ASSERT_EQ((std::vector<int>{1, 0, 1}), Writes());
    led->Indicate(0, kBlink, 1, 1, 0, 0);
    for (int i = 0; i < 6; ++i) {
        Pass();
    }
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0, 1}), Writes());
    EXPECT_EQ(1, Level()) << "ends on the level it began with";
    EXPECT_EQ(0, table->Count());
}

TEST_F(LEDV2Test, DutyZeroTogglesOnEveryPass) {
    led->Indicate(0, kBlink, 0, 2, 0, 0);
    for (int i = 0; i < 6; ++i) {
        table->Process();  // the clock stands still
    }
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), Writes());
    EXPECT_EQ(0, table->Count());

    led->Indicate(0, kBlink, 0, 0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        table->Process();
    }
    EXPECT_EQ(9u, WriteCount());
}

TEST_F(LEDV2Test, RequestsBelowThePriorityLevelAreRefused) {
    const struct {
        LEDV2::PrioLevel level;
        LEDV2::PrioLevel priority;
        bool accepted;
    } kCases[] = {
        {0, 0, true}, {0, 5, true}, {0, -1, false},      {2, 1, false},
        {2, 2, true}, {2, 3, true}, {2, INT_MIN, false}, {-3, -3, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " priority " +
                     std::to_string(c.priority));
        led->SetPrioLevel(0);
        led->Indicate(4, kSet, 0, 0, 0, 0);
        led->SetPrioLevel(c.level);
        log.Clear();
        led->Indicate(1, kSet, 0, 0, 0, c.priority);
        EXPECT_EQ(c.accepted ? 1 : 0, Level());
        EXPECT_EQ(c.accepted ? 1u : 4u, led->CurrentRequest().state);
        EXPECT_EQ(c.accepted ? 0 : 1, log.Count("[WARN]")) << log.Text();
        EXPECT_EQ(c.accepted, !log.Has("[WARN]", "Stand by"));
        EXPECT_EQ(c.level, led->GetPrioLevel());
    }
}

TEST_F(LEDV2Test, RefusedRequestLeavesARunningBlinkAlone) {
    led->SetPrioLevel(2);
    led->Indicate(0, kBlink, 1, 0, 0, 2);
    Pass();
    led->Indicate(3, kSet, 0, 0, 0, 0);
    led->Indicate(0, 9, 0, 0, 0, 1);
    EXPECT_EQ(2, log.Count("Stand by"));
    EXPECT_EQ(1, table->Count());
    Pass();
    Pass();
    EXPECT_EQ((std::vector<int>{1, 0, 1}), Writes());
}

TEST_F(LEDV2Test, ButtonFeedbackThenRestoreBringsBackTheSavedSet) {
    led->Indicate(1, kSet, 0, 0, 0, 0);
    led->SaveState();
    EXPECT_TRUE(SameRequest({1, kSet, 0, 0, 0, 0}, led->SavedRequest()));
    led->SetPrioLevel(2);
    led->Indicate(3, kSet, 0, 0, 0, 2);
    EXPECT_EQ(0, Level());
    led->Indicate(1, kSet, 0, 0, 0, 0);
    EXPECT_EQ(0, Level()) << "a bus pattern waits while the button shows its feedback";

    led->RestoreState();
    EXPECT_EQ(0, led->GetPrioLevel());
    EXPECT_EQ(1, Level());
    EXPECT_TRUE(SameRequest({1, kSet, 0, 0, 0, 0}, led->CurrentRequest()));
}

TEST_F(LEDV2Test, RestoreOfAnLedThatNeverAcceptedASetOnlyCancelsItsTimers) {
    led->Indicate(0, kBlink, 1, 0, 0, 0);
    Pass();
    const std::vector<int> before = Writes();
    led->SetPrioLevel(2);
    led->RestoreState();
    EXPECT_EQ(0, led->GetPrioLevel());
    EXPECT_EQ(0, table->Count());
    EXPECT_EQ(1, Level());
    EXPECT_TRUE(SameRequest({0, 0, 0, 0, 0, 0}, led->SavedRequest()));
    EXPECT_TRUE(SameRequest({0, 0, 0, 0, 0, 0}, led->CurrentRequest()));
    Pass();
    Pass();
    EXPECT_EQ(before, Writes());
}

TEST_F(LEDV2Test, StateZeroSetKeepsTheLineCancelsTheTimersAndIsRecorded) {
    led->Indicate(0, kBlink, 1, 0, 0, 0);
    Pass();
    ASSERT_EQ(1, Level());
    led->Indicate(0, kSet, 7, 8, 9, 0);
    EXPECT_EQ(1, Level());
    EXPECT_EQ(0, table->Count());
    EXPECT_TRUE(SameRequest({0, kSet, 7, 8, 9, 0}, led->CurrentRequest()));
    Pass();
    EXPECT_EQ((std::vector<int>{1}), Writes());
}

TEST_F(LEDV2Test, LockedLedKeepsSetsOffTheLineButTimersStillWrite) {
    led->Lock();
    EXPECT_FALSE(led->Set(1));
    led->Indicate(1, kSet, 0, 0, 0, 0);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(1u, led->CurrentRequest().state) << "recorded even while locked";

    led->Indicate(1, kHold, 0, 0, 2, 0);
    EXPECT_TRUE(Writes().empty());
    Pass(2);
    EXPECT_EQ((std::vector<int>{0}), Writes()) << "the hold restore writes";

    led->Indicate(0, kBlink, 1, 1, 0, 0);
    Pass();
    Pass();
    EXPECT_EQ((std::vector<int>{0, 1, 0}), Writes()) << "and so do the blink toggles";

    led->UnLock();
    EXPECT_TRUE(led->Set(1));
    EXPECT_EQ(1, Level());
}

TEST_F(LEDV2Test, AnotherThreadCancelsTimersInTheOwnersTable) {
    led->Indicate(0, kBlink, 1, 0, 0, 0);
    Pass();
    const unsigned int owner = SelfId();
    unsigned int button = 0;
    std::thread([&] {
        button = SelfId();
        led->Indicate(3, kSet, 0, 0, 0, 0);
    }).join();
    EXPECT_NE(owner, button);
    EXPECT_EQ(0, table->Count());
    EXPECT_EQ(1, log.Count("cancel blink timer id[0] at thread [" +
                           std::to_string(static_cast<int>(button)) + "]"));
    Pass();
    EXPECT_EQ((std::vector<int>{1, 0}), Writes());
}

// The request thread keeps a blink or a hold running and processes its table
// while the button thread sets the LED; whatever the interleaving, once the
// set is done the line keeps its value: a toggle or a restore the table had
// already picked up is dropped.
TEST_F(LEDV2Test, SetFromTheButtonThreadIsNeverUndoneByATimerInFlight) {
    SysTemTimer::SetClockSource(nullptr);  // periods of 0: the clock does not matter
    std::atomic<int> round(0);
    std::atomic<int> done(0);
    std::atomic<int> wanted(0);
    std::atomic<bool> stop(false);
    std::thread button([&] {
        for (int r = 1;; ++r) {
            while (round.load() < r && !stop) {
                std::this_thread::yield();
            }
            if (stop) {
                break;
            }
            led->Indicate(wanted == 1 ? 1 : 3, kSet, 0, 0, 0, 0);
            done = r;
        }
    });
    const int kRounds = 400;
    for (int r = 1; r <= kRounds; ++r) {
        // The set goes against what the timer would write: the level before it.
        wanted = 1 - Level();
        if (r % 2 == 1) {
            led->Indicate(0, kBlink, 0, 0, 0, 0);
        } else {
            led->Indicate(wanted == 1 ? 1 : 3, kHold, 0, 0, 0, 0);
        }
        round = r;
        while (done.load() < r) {
            table->Process();
        }
        table->Process();
        table->Process();
        if (Level() != wanted || table->Count() != 0) {
            ADD_FAILURE() << "round " << r << ": level " << Level() << ", timers "
                          << table->Count();
            break;
        }
    }
    stop = true;
    button.join();
}

namespace {

class LEDV2DeathTest : public ::testing::Test {
protected:
    void SetUp() override { gpiosim::Reset(); }
    testsupport::LogCapture log;
};

}  // namespace

TEST_F(LEDV2DeathTest, SetUpFailuresEndTheProcessWithStatusOne) {
    const struct {
        gpiosim::Call call;
        const char* line;
    } kCases[] = {
        {gpiosim::Call::Open, "Open GPIO chip failed."},
        {gpiosim::Call::GetLine, "Get line LED 18 failed."},
        {gpiosim::Call::Request, "Request line LED as output failed."},
    };
    std::set<std::string> sites;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        EXPECT_EXIT(
            {
                gpiosim::SetFailure(c.call, kChip);
                LEDV2 led(18);
                led.Init();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_TRUE(log.Has("[EROR]", c.line)) << log.Text();
        EXPECT_EQ(1, log.Count("[EROR]"));
        // The prefix names the failing step's own line, not a shared helper's.
        const auto found = log.Find("[EROR]", c.line);
        std::smatch site;
        if (!found.empty() &&
            std::regex_search(found[0], site, std::regex(R"(LEDV2\.cpp:\s*(\d+)\])"))) {
            sites.insert(site[1].str());
        }
    }
    EXPECT_EQ(sites.size(), 3u) << "the three failures share a log site";
    // The other chip's failures do not concern the LEDs.
    gpiosim::SetFailure(gpiosim::Call::Open, "gpiochip1");
    LEDV2 led(18);
    EXPECT_EQ(0, led.Init());
    EXPECT_TRUE(gpiosim::Requested(kChip, 18));
}
