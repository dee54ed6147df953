#include "frontpanel/IOManager/IO.h"

#include "tests/support/IOProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// {position, priority, action, state, time, duty, num}
using Instruction = std::tuple<int, int, int, int, int, int, int>;

std::vector<Instruction> Instructions(const IO::IOState& entry) {
    std::vector<Instruction> out;
    for (const IO::LedV2State& led : entry.leds) {
        out.emplace_back(led.position, led.priority, led.action, led.state, led.time, led.duty,
                         led.num);
    }
    return out;
}

// Every code the daemon knows, with its instructions in order.
const std::map<std::string, std::vector<Instruction>> kCodeTable = {
    {"0000",
     {{2, 0, 1, 2, 0, 3, 0}, {3, 0, 1, 2, 0, 3, 0}, {4, 0, 1, 2, 0, 3, 0}, {5, 0, 1, 2, 0, 3, 0}}},
    {"0001", {{4, 2, 3, 3, 0, 1, 0}, {5, 2, 3, 3, 0, 1, 0}}},
    {"11", {{1, 0, 1, 1, 0, 0, 0}}},
    {"1101", {{1, 0, 3, 1, 0, 1, 0}}},
    {"1111", {{1, 0, 3, 1, 0, 1, 1}}},
    {"1103", {{1, 0, 3, 1, 0, 3, 0}}},
    {"12", {{1, 0, 1, 2, 0, 0, 0}}},
    {"1201", {{1, 0, 3, 2, 0, 1, 0}}},
    {"1211", {{1, 0, 3, 2, 0, 1, 1}}},
    {"1203", {{1, 0, 3, 2, 0, 3, 0}}},
    {"13", {{1, 0, 1, 3, 0, 0, 0}}},
    {"1301", {{1, 0, 3, 3, 0, 1, 0}}},
    {"1311", {{1, 0, 3, 3, 0, 1, 1}}},
    {"1303", {{1, 0, 3, 3, 0, 3, 0}}},
    {"14", {{1, 0, 1, 4, 0, 0, 0}}},
    {"1401", {{1, 0, 3, 4, 0, 1, 0}}},
    {"1411", {{1, 0, 3, 4, 0, 1, 1}}},
    {"1403", {{1, 0, 3, 4, 0, 3, 0}}},
    {"21", {{2, 0, 1, 1, 0, 0, 0}}},
    {"2101", {{2, 0, 3, 1, 0, 1, 0}}},
    {"2111", {{2, 0, 3, 1, 0, 1, 1}}},
    {"2103", {{2, 0, 3, 1, 0, 3, 0}}},
    {"22", {{2, 0, 1, 2, 0, 0, 0}}},
    {"2201", {{2, 0, 3, 2, 0, 1, 0}}},
    {"2211", {{2, 0, 3, 2, 0, 1, 1}}},
    {"2203", {{2, 0, 3, 2, 0, 3, 0}}},
    {"23", {{2, 0, 1, 3, 0, 0, 0}}},
    {"2301", {{2, 0, 3, 3, 0, 1, 0}}},
    {"2311", {{2, 0, 3, 3, 0, 1, 1}}},
    {"2303", {{2, 0, 3, 3, 0, 3, 0}}},
    {"24", {{2, 0, 1, 4, 0, 0, 0}}},
    {"2401", {{2, 0, 3, 4, 0, 1, 0}}},
    {"2411", {{2, 0, 3, 4, 0, 1, 1}}},
    {"2403", {{2, 0, 3, 4, 0, 3, 0}}},
    {"31", {{3, 0, 1, 1, 0, 0, 0}}},
    {"3101", {{3, 0, 3, 1, 0, 1, 0}}},
    {"3111", {{3, 0, 3, 1, 0, 1, 1}}},
    {"3103", {{3, 0, 3, 1, 0, 3, 0}}},
    {"32", {{3, 0, 1, 2, 0, 0, 0}}},
    {"3201", {{3, 0, 3, 2, 0, 1, 0}}},
    {"3211", {{3, 0, 3, 2, 0, 1, 1}}},
    {"3203", {{3, 0, 3, 2, 0, 3, 0}}},
    {"33", {{3, 0, 1, 3, 0, 0, 0}}},
    {"3301", {{3, 0, 3, 3, 0, 1, 0}}},
    {"3311", {{3, 0, 3, 3, 0, 1, 1}}},
    {"3303", {{3, 0, 3, 3, 0, 3, 0}}},
    {"34", {{3, 0, 1, 4, 0, 0, 0}}},
    {"3401", {{3, 0, 3, 4, 0, 1, 0}}},
    {"3411", {{3, 0, 3, 4, 0, 1, 1}}},
    {"3403", {{3, 0, 3, 4, 0, 3, 0}}},
    {"41", {{4, 0, 1, 1, 0, 0, 0}}},
    {"4101", {{4, 0, 3, 1, 0, 1, 0}}},
    {"4111", {{4, 0, 3, 1, 0, 1, 1}}},
    {"4103", {{4, 0, 3, 1, 0, 3, 0}}},
    {"42", {{4, 0, 1, 2, 0, 0, 0}}},
    {"4201", {{4, 0, 3, 2, 0, 1, 0}}},
    {"4211", {{4, 0, 3, 2, 0, 1, 1}}},
    {"4203", {{4, 0, 3, 2, 0, 3, 0}}},
    {"43", {{4, 0, 1, 3, 0, 0, 0}}},
    {"4301", {{4, 0, 3, 3, 0, 1, 0}}},
    {"4311", {{4, 0, 3, 3, 0, 1, 1}}},
    {"4303", {{4, 0, 3, 3, 0, 3, 0}}},
    {"44", {{4, 0, 1, 4, 0, 0, 0}}},
    {"4401", {{4, 0, 3, 4, 0, 1, 0}}},
    {"4411", {{4, 0, 3, 4, 0, 1, 1}}},
    {"4403", {{4, 0, 3, 4, 0, 3, 0}}},
    {"51", {{5, 0, 1, 1, 0, 0, 0}}},
    {"5101", {{5, 0, 3, 1, 0, 1, 0}}},
    {"5111", {{5, 0, 3, 1, 0, 1, 1}}},
    {"5103", {{5, 0, 3, 1, 0, 3, 0}}},
    {"52", {{5, 0, 1, 2, 0, 0, 0}}},
    {"5201", {{5, 0, 3, 2, 0, 1, 0}}},
    {"5211", {{5, 0, 3, 2, 0, 1, 1}}},
    {"5203", {{5, 0, 3, 2, 0, 3, 0}}},
    {"53", {{5, 0, 1, 3, 0, 0, 0}}},
    {"5301", {{5, 0, 3, 3, 0, 1, 0}}},
    {"5311", {{5, 0, 3, 3, 0, 1, 1}}},
    {"5303", {{5, 0, 3, 3, 0, 3, 0}}},
    {"54", {{5, 0, 1, 4, 0, 0, 0}}},
    {"5401", {{5, 0, 3, 4, 0, 1, 0}}},
    {"5411", {{5, 0, 3, 4, 0, 1, 1}}},
    {"5403", {{5, 0, 3, 4, 0, 3, 0}}},
};

TEST(IOTablesTest, CodeTableHoldsExactlyTheKnownCodes) {
    IO& io = testsupport::StartIO("v5");
    ASSERT_EQ(kCodeTable.size(), 82u);
    std::map<std::string, std::vector<Instruction>> built;
    for (const auto& entry : io.CodeTable()) {
        built[entry.first] = Instructions(entry.second);
    }
    EXPECT_EQ(built, kCodeTable);
}

TEST(IOTablesTest, EventTableHoldsOnlyThePressFeedbackAtPriorityTwo) {
    IO& io = testsupport::StartIO("v5");
    ASSERT_EQ(io.EventTable().size(), 1u);
    const auto found = io.EventTable().find(IO::EVENT_BUTTON_PRESSED);
    ASSERT_NE(found, io.EventTable().end());
    EXPECT_EQ(found->second.event, 14);
    const std::vector<Instruction> expected = {
        {2, 2, 1, 2, 0, 3, 0}, {3, 2, 1, 2, 0, 3, 0}, {4, 2, 1, 2, 0, 3, 0}, {5, 2, 1, 2, 0, 3, 0}};
    EXPECT_EQ(Instructions(found->second), expected);
}

TEST(IOTablesTest, VersionFiveRequestsTheFourLedLinesAsOutputsAtZero) {
    IO& io = testsupport::StartIO("v5");
    EXPECT_EQ(io.LedVersion(), IO::LED_V2);
    for (int line : {19, 18, 16, 15}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(testsupport::panel::LedRequestedAsOutput(line));
        EXPECT_EQ(testsupport::panel::LedValue(line), 0);
    }
}

TEST(IOTablesTest, NewEntryHasTheInitialScalars) {
    const IO::IOState entry;
    EXPECT_EQ(std::make_tuple(entry.event, entry.param1, entry.param2, entry.param3, entry.param4,
                              entry.param5, entry.param6, entry.param7, entry.flag, entry.param8),
              std::make_tuple(0, 2, 1, 0, 0, 0, 1, 0, false, 0));
    EXPECT_TRUE(entry.leds.empty());
}

}  // namespace
