#include "frontpanel/IOManager/IO.h"

#include "tests/support/IOProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::WaitFor;
namespace panel = testsupport::panel;

const int kLed2 = 19;
const int kLed3 = 18;
const int kLed4 = 16;
const int kLed5 = 15;
const int kLedLines[] = {kLed2, kLed3, kLed4, kLed5};

// Long enough for a one-second blink to have toggled at least once more.
const std::chrono::milliseconds kQuietWindow(2500);

class IOCodesTest : public ::testing::Test {
protected:
    IOCodesTest() : io(testsupport::StartIO("v5")), log(testsupport::IOEnvironment("v5").log) {
        io.Start();
    }

    void Drive(const std::string& code, int line, int value) {
        ASSERT_TRUE(panel::InformAndWait(io, code, line, value))
            << code << " did not bring line " << line << " to " << value;
    }

    static std::vector<int> WritesSince(int line, std::size_t mark) {
        const std::vector<int> all = panel::LedWrites(line);
        return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    }

    // Waits until `line` has seen `count` writes after `mark`.
    static bool WaitForWrites(int line, std::size_t mark, std::size_t count) {
        return WaitFor([&] { return panel::LedWrites(line).size() >= mark + count; },
                       std::chrono::seconds(10));
    }

    IO& io;
    testsupport::LogCapture& log;
};

TEST_F(IOCodesTest, SetCodesDriveEachLedsLine) {
    const struct {
        const char* code;
        int line;
        int value;
    } kCases[] = {
        {"21", kLed2, 1}, {"23", kLed2, 0}, {"22", kLed2, 1}, {"24", kLed2, 0},
        {"31", kLed3, 1}, {"33", kLed3, 0}, {"32", kLed3, 1}, {"34", kLed3, 0},
        {"41", kLed4, 1}, {"43", kLed4, 0}, {"42", kLed4, 1}, {"44", kLed4, 0},
        {"51", kLed5, 1}, {"53", kLed5, 0}, {"52", kLed5, 1}, {"54", kLed5, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        Drive(c.code, c.line, c.value);
    }
}

TEST_F(IOCodesTest, AllOnCodeSetsEveryLine) {
    Drive("23", kLed2, 0);
    Drive("33", kLed3, 0);
    Drive("43", kLed4, 0);
    Drive("53", kLed5, 0);
    io.Inform("0000");
    EXPECT_TRUE(WaitFor([] {
        for (int line : kLedLines) {
            if (panel::LedValue(line) != 1) {
                return false;
            }
        }
        return true;
    }));
}

TEST_F(IOCodesTest, EndlessBlinkGoesOnWhenRestartedAndStopsOnTheNextSet) {
    Drive("23", kLed2, 0);
    std::size_t mark = panel::LedWrites(kLed2).size();
    io.Inform("2301");
    ASSERT_TRUE(WaitForWrites(kLed2, mark, 3));
    EXPECT_EQ(WritesSince(kLed2, mark), std::vector<int>({1, 0, 1}));

    // The same code again starts a new endless blink; it goes on toggling.
    io.Inform("2301");
    mark = panel::LedWrites(kLed2).size();
    ASSERT_TRUE(WaitForWrites(kLed2, mark, 3));
    const std::vector<int> again = WritesSince(kLed2, mark);
    for (std::size_t i = 1; i < again.size(); ++i) {
        EXPECT_NE(again[i], again[i - 1]) << "write " << i << " is no toggle";
    }

    Drive("21", kLed2, 1);
    // A toggle may also have written 1: the request thread serves codes in
    // order, so a code for LED 3 that shows proves "21" was served.
    Drive("33", kLed3, 0);
    mark = panel::LedWrites(kLed2).size();
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_TRUE(WritesSince(kLed2, mark).empty()) << "the blink outlived the set request";
}

TEST_F(IOCodesTest, SingleBlinkTogglesTwiceAndEndsOnTheStartValue) {
    Drive("31", kLed3, 1);
    const std::size_t mark = panel::LedWrites(kLed3).size();
    io.Inform("3211");
    ASSERT_TRUE(WaitForWrites(kLed3, mark, 2));
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(WritesSince(kLed3, mark), std::vector<int>({0, 1}));
    EXPECT_EQ(panel::LedValue(kLed3), 1);
}

TEST_F(IOCodesTest, PositionOneAndUnknownCodesChangeNoLed) {
    Drive("21", kLed2, 1);
    std::vector<std::size_t> marks;
    for (int line : kLedLines) {
        marks.push_back(panel::LedWrites(line).size());
    }
    log.Clear();

    io.Inform("1201");
    io.Inform("9999");
    io.Inform("");
    // Codes are served in order: once this one shows, the others were served.
    Drive("23", kLed2, 0);

    EXPECT_EQ(WritesSince(kLed2, marks[0]), std::vector<int>({0}));
    for (std::size_t i = 1; i < marks.size(); ++i) {
        EXPECT_TRUE(WritesSince(kLedLines[i], marks[i]).empty()) << "line " << kLedLines[i];
    }
    EXPECT_EQ(log.Count("Indicate ledpos: 1"), 1);
    EXPECT_EQ(log.Count("Indicate ledpos: "), 2) << log.Text();
}

}  // namespace
