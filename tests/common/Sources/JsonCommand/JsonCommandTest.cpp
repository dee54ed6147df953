#include "common/Sources/JsonCommand/JsonCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

JsonCommand Keepalive(const std::string& reqid = "REQ123") {
    return JsonCommand("component/keepalive/", "status", "keepalive",
                       Json::Value(Json::arrayValue), 1, 4, reqid, -1);
}

Json::Value Parse(const std::string& text) {
    Json::Value value;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, value)) << text;
    return value;
}

// What GenID draws right after srandom(seed).
std::string DrawAfterSeed(uint32_t seed, int length) {
    srandom(seed);
    std::string id;
    for (int i = 0; i < length; ++i) {
        id += kAlphabet[static_cast<unsigned int>(random()) % 62];
    }
    return id;
}

TEST(JsonCommandTest, EmptyRequestIdIsGeneratedOtherwiseKept) {
    const JsonCommand generated = Keepalive("");
    const std::string id = generated.GetRequestId();
    ASSERT_EQ(id.size(), 15u);
    EXPECT_EQ(id.find_first_not_of(kAlphabet), std::string::npos) << id;

    EXPECT_EQ(Keepalive("given-id").GetRequestId(), "given-id");
}

TEST(JsonCommandTest, ConstructionFillsTheFields) {
    Json::Value data(Json::arrayValue);
    data.append("x");
    const JsonCommand command("setting", "set", "io", data, 1, 4, "r1", 3);
    EXPECT_EQ(command.GetCommandID(), "setting-set-io");
    EXPECT_EQ(command.GetCommandID(), JsonCommand::CreateCommandID("setting", "set", "io"));
    EXPECT_EQ(command.GetTopic(), "setting");
    EXPECT_EQ(command.GetCmd(), "set");
    EXPECT_EQ(command.GetType(), "io");
    EXPECT_EQ(command.GetSourceFlag(), 1u);
    EXPECT_EQ(command.GetDestinationFlag(), 4u);
    EXPECT_EQ(command.GetVersion(), 3);
    EXPECT_EQ(command.GetClientId(), "");
    EXPECT_EQ(command.GetSource(), "");
    EXPECT_TRUE(command.IsJsonAvailable());
    JsonCommand copy(command);
    EXPECT_EQ(copy.GetData(), data);
    EXPECT_EQ(copy.GetExecution(), Json::Value(Json::objectValue));
    EXPECT_EQ(copy.GetBridgeFlag(), (std::vector<uint32_t>{7, 6, 9}));
}

TEST(JsonCommandTest, KeepaliveWireFormIsOneSortedLine) {
    EXPECT_EQ(Keepalive().GetFullStringCommand(),
              R"({"cmd":"status","objects":[{"data":[],"type":"keepalive"}],)"
              R"("reqid":"REQ123","source":""})");
}

TEST(JsonCommandTest, WireFormCarriesVersionAndExecutionOnlyWhenSet) {
    Json::Value oneMember(Json::objectValue);
    oneMember["a"] = 1;
    const struct {
        const char* name;
        int version;
        Json::Value execution;
        const char* objectText;
    } kCases[] = {
        {"defaults", -1, Json::Value(Json::objectValue), R"({"data":[],"type":"keepalive"})"},
        {"version 0", 0, Json::Value(Json::objectValue),
         R"({"data":[],"type":"keepalive","versions":0})"},
        {"version -2", -2, Json::Value(Json::objectValue),
         R"({"data":[],"type":"keepalive","versions":-2})"},
        {"null execution", -1, Json::Value(), R"({"data":[],"type":"keepalive"})"},
        {"empty array execution", -1, Json::Value(Json::arrayValue),
         R"({"data":[],"type":"keepalive"})"},
        {"object execution", -1, oneMember,
         R"({"data":[],"execution":{"a":1},"type":"keepalive"})"},
        {"number 0 execution", -1, Json::Value(0),
         R"({"data":[],"execution":0,"type":"keepalive"})"},
        {"empty text execution", 7, Json::Value(""),
         R"({"data":[],"execution":"","type":"keepalive","versions":7})"},
        {"false execution", -1, Json::Value(false),
         R"({"data":[],"execution":false,"type":"keepalive"})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        JsonCommand command = Keepalive();
        command.SetVersion(c.version);
        command.SetExecution(c.execution);
        EXPECT_EQ(command.GetFullStringCommand(),
                  std::string(R"({"cmd":"status","objects":[)") + c.objectText +
                      R"(],"reqid":"REQ123","source":""})");
    }
}

TEST(JsonCommandTest, WireFormLeavesOutTopicClientIdAndFlags) {
    JsonCommand command = Keepalive();
    command.SetClientId("client");
    command.SetSource("io");
    command.SetSourceFlag(9);
    const Json::Value full = command.GetFullJsonCommand();
    EXPECT_EQ(full.getMemberNames(), (std::vector<std::string>{"cmd", "objects", "reqid", "source"}));
    ASSERT_EQ(full["objects"].size(), 1u);
    EXPECT_EQ(full["objects"][0].getMemberNames(), (std::vector<std::string>{"data", "type"}));
    EXPECT_EQ(full["source"].asString(), "io");
}

TEST(JsonCommandTest, NewlinesInDataAreEscapedOnTheWire) {
    JsonCommand command = Keepalive();
    Json::Value data(Json::arrayValue);
    data.append("line one\nline two");
    command.SetData(data);

    const std::string wire = command.GetFullStringCommand();
    EXPECT_EQ(wire.find('\n'), std::string::npos);
    EXPECT_NE(wire.find(R"("line one\nline two")"), std::string::npos) << wire;
    EXPECT_EQ(Parse(wire)["objects"][0]["data"], data);

    EXPECT_EQ(command.GetStringifiedData(), "[\"line one\\nline two\"]\n");
    EXPECT_EQ(command.GetBeautifiedData(), data.toStyledString());
}

TEST(JsonCommandTest, EqualityIgnoresRequestIdAndJsonFlagOnly) {
    const JsonCommand base = Keepalive("one");
    struct Case {
        const char* name;
        void (*change)(JsonCommand&);
        bool equal;
    };
    const Case kCases[] = {
        {"request id", [](JsonCommand& c) { c.SetRequestId("two"); }, true},
        // Text that is not JSON drops the flag and leaves the data as it was.
        {"json flag", [](JsonCommand& c) { c.SetData(std::string("not json")); }, true},
        {"client id", [](JsonCommand& c) { c.SetClientId("x"); }, false},
        {"source", [](JsonCommand& c) { c.SetSource("io"); }, false},
        {"source flag", [](JsonCommand& c) { c.SetSourceFlag(2); }, false},
        {"destination flag", [](JsonCommand& c) { c.SetDestinationFlag(2); }, false},
        {"version", [](JsonCommand& c) { c.SetVersion(0); }, false},
        {"execution", [](JsonCommand& c) { c.GetExecution()["a"] = 1; }, false},
        {"data", [](JsonCommand& c) { c.GetData().append(1); }, false},
        {"command id", [](JsonCommand& c) { c.SetCommandID("x"); }, false},
        // Topic alone is compared only through the command id.
        {"topic", [](JsonCommand& c) { c.SetTopic("other"); }, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        JsonCommand changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal);
    }
}

TEST(JsonCommandTest, SetDataFromText) {
    JsonCommand command = Keepalive();
    command.SetData(std::string(R"([{"cmd":"requestCheckUpdateOta"}])"));
    EXPECT_TRUE(command.IsJsonAvailable());
    EXPECT_EQ(command.GetData()[0]["cmd"].asString(), "requestCheckUpdateOta");

    const Json::Value before = command.GetData();
    command.SetData(std::string("not json"));
    EXPECT_FALSE(command.IsJsonAvailable());
    EXPECT_EQ(command.GetData(), before);

    command.SetData(std::string(R"({"a": 1, "b": )"));
    EXPECT_FALSE(command.IsJsonAvailable());
    EXPECT_EQ(command.GetData()["a"].asInt(), 1);

    command.SetData(Json::Value(Json::arrayValue));
    EXPECT_TRUE(command.IsJsonAvailable());
    EXPECT_EQ(command.GetData(), Json::Value(Json::arrayValue));

    // Past its depth limit the reader throws instead of failing; the command
    // treats it as any text that is not JSON.
    const std::string deep = std::string(1200, '[') + std::string(1200, ']');
    for (const std::string& text : {deep, R"({"a":1,"b":)" + deep + "}"}) {
        SCOPED_TRACE(text.substr(0, 12));
        command.SetData(Json::Value(Json::arrayValue));
        EXPECT_NO_THROW(command.SetData(text));
        EXPECT_FALSE(command.IsJsonAvailable());
        EXPECT_EQ(command.GetData(), Json::Value(Json::arrayValue));
    }
}

TEST(JsonCommandTest, FieldSettersAndCommandId) {
    JsonCommand command = Keepalive();
    command.SetTopic("t");
    command.SetCmd("c");
    command.SetType("y");
    EXPECT_EQ(command.GetTopic(), "t");
    EXPECT_EQ(command.GetCmd(), "c");
    EXPECT_EQ(command.GetType(), "y");
    EXPECT_EQ(command.GetCommandID(), "component/keepalive/-status-keepalive");
    EXPECT_EQ(command.GetFullJsonCommand()["cmd"].asString(), "c");

    command.SetCommnadID("setting", "set", "io");
    EXPECT_EQ(command.GetTopic(), "setting");
    EXPECT_EQ(command.GetCommandID(), "setting-set-io");
    EXPECT_EQ(JsonCommand::CreateCommandID("", "", ""), "--");
}

TEST(JsonCommandTest, CopyAssignAndSwapCarryEveryField) {
    JsonCommand a = Keepalive("A");
    a.SetClientId("ca");
    a.SetSource("sa");
    a.GetExecution()["e"] = true;
    a.SetData(std::string("bad"));
    JsonCommand b("setting", "set", "io", Json::Value(Json::arrayValue), 2, 3, "B", 5);

    JsonCommand assigned = b;
    assigned = a;
    EXPECT_TRUE(assigned == a);
    EXPECT_EQ(assigned.GetRequestId(), "A");
    EXPECT_FALSE(assigned.IsJsonAvailable());
    EXPECT_EQ(assigned.GetTopic(), "component/keepalive/");

    assigned.Swap(b);
    EXPECT_EQ(assigned.GetRequestId(), "B");
    EXPECT_EQ(assigned.GetCommandID(), "setting-set-io");
    EXPECT_EQ(assigned.GetSourceFlag(), 2u);
    EXPECT_TRUE(assigned.IsJsonAvailable());
    EXPECT_EQ(b.GetRequestId(), "A");
    EXPECT_EQ(b.GetClientId(), "ca");
    EXPECT_FALSE(b.IsJsonAvailable());
}

TEST(JsonCommandTest, ResetEmptiesTextsAndContainersKeepingTheirKinds) {
    Json::Value data(Json::objectValue);
    data["a"] = 1;
    JsonCommand command("t", "c", "y", data, 7, 8, "r", 3);
    command.SetClientId("x");
    command.SetSource("s");
    command.GetExecution()["e"] = 1;
    command.SetData(std::string("bad"));  // flag off, data unchanged

    command.Reset();
    EXPECT_EQ(command.GetCommandID(), "");
    EXPECT_EQ(command.GetTopic(), "");
    EXPECT_EQ(command.GetCmd(), "");
    EXPECT_EQ(command.GetType(), "");
    EXPECT_EQ(command.GetRequestId(), "");
    EXPECT_EQ(command.GetClientId(), "");
    EXPECT_EQ(command.GetSource(), "");
    EXPECT_EQ(command.GetData(), Json::Value(Json::objectValue));
    EXPECT_EQ(command.GetExecution(), Json::Value(Json::objectValue));
    EXPECT_EQ(command.GetSourceFlag(), 1u);
    EXPECT_EQ(command.GetDestinationFlag(), 4u);
    EXPECT_EQ(command.GetVersion(), -1);
    EXPECT_FALSE(command.IsJsonAvailable());
}

TEST(JsonCommandTest, ResetThrowsOnPlainData) {
    JsonCommand command("t", "c", "y", Json::Value("text"), 1, 4, "r", -1);
    EXPECT_THROW(command.Reset(), std::exception);
}

TEST(JsonCommandTest, GenIdLengthZeroIsEmpty) { EXPECT_EQ(JsonCommand::GenID(0), ""); }

TEST(JsonCommandTest, GenIdSeedsFromTimeAndAStepByOneCounter) {
    // Retry across a second boundary; within one second the two ids must come
    // from seeds time*10000+n and time*10000+n+1 for one counter value n.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const time_t before = time(nullptr);
        const std::string first = JsonCommand::GenID(15);
        const std::string second = JsonCommand::GenID(15);
        const time_t after = time(nullptr);
        if (before != after) {
            continue;
        }
        const uint32_t base = static_cast<uint32_t>(before) * 10000u;
        bool found = false;
        for (uint32_t n = 0; n <= 65535 && !found; ++n) {
            if (DrawAfterSeed(base + n, 15) == first) {
                found = true;
                EXPECT_EQ(DrawAfterSeed(base + n + 1, 15), second);
            }
        }
        EXPECT_TRUE(found) << first;
        EXPECT_NE(first, second);
        return;
    }
    FAIL() << "could not make two ids within one second";
}

TEST(JsonCommandTest, ConcurrentGenIdCallsGetDistinctIds) {
    const int kThreads = 4;
    const int kPerThread = 200;
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i) {
                ids[t].push_back(Keepalive("").GetRequestId());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::string> unique;
    for (const auto& list : ids) {
        unique.insert(list.begin(), list.end());
    }
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
