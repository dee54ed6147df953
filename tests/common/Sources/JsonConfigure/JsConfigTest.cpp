#include "common/Sources/JsonConfigure/JsConfig.h"

#include "common/Sources/Log/Log.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Every test starts with no instance, no path and an empty document.
class JsConfigTest : public ::testing::Test {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override {
        Forget();
        Log::Release();
    }

    static void Forget() {
        JsConfig::ResetInstance();
        std::string none;
        JsConfig::SetFileConfigPath(none);
    }

    // Points the store at `path` and creates the instance.
    static JsConfig* Open(std::string path) {
        JsConfig::SetFileConfigPath(path);
        JsConfig* config = JsConfig::GetInstance();
        EXPECT_NE(config, nullptr);
        return config;
    }

    TempDir dir;
};

TEST_F(JsConfigTest, NoPathMeansNoInstance) {
    EXPECT_EQ(JsConfig::GetInstance(), nullptr);
    std::string blanks = "   ";
    JsConfig::SetFileConfigPath(blanks);
    EXPECT_EQ(blanks, "");
    EXPECT_EQ(JsConfig::GetInstance(), nullptr);
}

TEST_F(JsConfigTest, BlanksLeaveThePathInPlaceAndTheStoredPath) {
    ASSERT_EQ(mkdir((dir.Path() + "/confdir").c_str(), 0700), 0);
    WriteFile(dir.Path() + "/confdir/gw.json", R"({"macaddr":"AA:BB:CC:00:11:22"})");

    std::string path = dir.Path() + "/conf dir/ gw.json";
    JsConfig::SetFileConfigPath(path);
    EXPECT_EQ(path, dir.Path() + "/confdir/gw.json");
    JsConfig* config = JsConfig::GetInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetValue("macaddr").asString(), "AA:BB:CC:00:11:22");
    EXPECT_EQ(JsConfig::GetInstance(), config);
}

TEST_F(JsConfigTest, OtherWhiteSpaceInThePathIsKept) {
    std::string path = dir.Path() + "/a\tb.json";
    WriteFile(path, R"({"k":1})");
    JsConfig* config = Open(path);
    EXPECT_EQ(path, dir.Path() + "/a\tb.json");
    EXPECT_EQ(config->GetValue("k").asInt(), 1);
}

TEST_F(JsConfigTest, LookupsReturnCopiesAndNullForAbsentKeys) {
    const std::string path = dir.File("gw.json");
    WriteFile(path, R"({
        // line comment
        "component_keepalive": 30, /* block comment */
        "present_null": null,
        "main_component": {"airlift": {"LogFile": "/tmp/airlift.log"}}
    })");
    JsConfig* config = Open(path);

    EXPECT_EQ(config->GetValue("component_keepalive"), Json::Value(30));
    EXPECT_TRUE(config->GetValue("present_null").isNull());
    EXPECT_TRUE(config->GetValue("missing").isNull());
    EXPECT_TRUE(config->GetValue("").isNull());

    Json::Value block = config->GetValue("main_component");
    block["airlift"]["LogFile"] = "changed";
    EXPECT_EQ(config->GetValue("main_component")["airlift"]["LogFile"].asString(),
              "/tmp/airlift.log");
}

TEST_F(JsConfigTest, SetValueWritesTypedMembersSortedAndIndented) {
    const std::string path = dir.File("info.json");
    WriteFile(path, R"({"version_name":"1.0.0", /* dropped */ "download_id":"x"})");
    JsConfig* config = Open(path);

    config->SetValue("version_number", 12);
    config->SetValue("updating", true);
    config->SetValue("download_id", std::string("abc"));
    config->SetValue("version_name", "2.0.1");  // a literal, not the bool overload
    Json::Value extra(Json::arrayValue);
    extra.append(1);
    config->SetValue("extra", extra);

    EXPECT_EQ(ReadFile(path),
              "{\n"
              "   \"download_id\" : \"abc\",\n"
              "   \"extra\" : [ 1 ],\n"
              "   \"updating\" : true,\n"
              "   \"version_name\" : \"2.0.1\",\n"
              "   \"version_number\" : 12\n"
              "}\n");
    EXPECT_TRUE(config->GetValue("version_number").isInt());
    EXPECT_TRUE(config->GetValue("updating").isBool());
    EXPECT_TRUE(config->GetValue("version_name").isString());
}

TEST_F(JsConfigTest, SetValueReplacesAMemberAndKeepsTheOthers) {
    const std::string path = dir.File("two.json");
    WriteFile(path, R"({"b":"keep","a":false})");
    JsConfig* config = Open(path);
    config->SetValue("a", true);
    EXPECT_EQ(ReadFile(path), "{\n   \"a\" : true,\n   \"b\" : \"keep\"\n}\n");
}

TEST_F(JsConfigTest, MissingFileReadsEmptyAndTheFirstSetValueCreatesIt) {
    const std::string path = dir.File("new.json");
    JsConfig* config = Open(path);
    EXPECT_TRUE(config->GetValue("updated").isNull());
    config->SetValue("updated", false);
    EXPECT_EQ(ReadFile(path), "{\n   \"updated\" : false\n}\n");
}

TEST_F(JsConfigTest, BrokenFileKeepsWhatWasReadBeforeTheError) {
    const std::string path = dir.File("broken.json");
    WriteFile(path, R"({"a": 1, "b": )");
    JsConfig* config = Open(path);
    EXPECT_EQ(config->GetValue("a").asInt(), 1);
    EXPECT_TRUE(config->GetValue("b").isNull());
    config->SetValue("c", 3);
    Json::Value written;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(ReadFile(path), written));
    EXPECT_EQ(written["a"].asInt(), 1);
    EXPECT_EQ(written["c"].asInt(), 3);
}

TEST_F(JsConfigTest, NonObjectDocumentThrowsAndReleasesTheLock) {
    const std::string path = dir.File("array.json");
    WriteFile(path, "[1, 2]");
    JsConfig* config = Open(path);
    EXPECT_THROW(config->GetValue("a"), std::exception);
    // A lock left held would hang here instead of throwing again.
    EXPECT_THROW(config->GetValue("a"), std::exception);
    EXPECT_THROW(config->SetValue("a", 1), std::exception);
    EXPECT_EQ(ReadFile(path), "[1, 2]");
}

TEST_F(JsConfigTest, ResetInstanceThenAnotherFileSeesOnlyThatFile) {
    const std::string first = dir.File("first.json");
    const std::string second = dir.File("second.json");
    WriteFile(first, R"({"only_first":1,"shared":"first"})");
    WriteFile(second, R"({"only_second":2,"shared":"second"})");
    JsConfig* config = Open(first);
    EXPECT_EQ(config->GetValue("shared").asString(), "first");

    JsConfig::ResetInstance();
    config = Open(second);
    EXPECT_TRUE(config->GetValue("only_first").isNull());
    EXPECT_EQ(config->GetValue("only_second").asInt(), 2);
    EXPECT_EQ(config->GetValue("shared").asString(), "second");
}

TEST_F(JsConfigTest, ResetInstanceThenUnreadableFileStartsEmpty) {
    const std::string first = dir.File("first.json");
    WriteFile(first, R"({"a":1})");
    Open(first);
    JsConfig::ResetInstance();
    JsConfig* config = Open(dir.File("absent.json"));
    EXPECT_TRUE(config->GetValue("a").isNull());
}

TEST_F(JsConfigTest, NewPathWithoutResetWritesTheOldDocumentThere) {
    const std::string first = dir.File("first.json");
    WriteFile(first, R"({"a":1})");
    JsConfig* config = Open(first);

    std::string second = dir.File("second.json");
    JsConfig::SetFileConfigPath(second);
    EXPECT_EQ(JsConfig::GetInstance(), config);
    EXPECT_EQ(config->GetValue("a").asInt(), 1);
    config->SetValue("b", 2);
    EXPECT_EQ(ReadFile(second), "{\n   \"a\" : 1,\n   \"b\" : 2\n}\n");
    EXPECT_EQ(ReadFile(first), R"({"a":1})");
}

TEST_F(JsConfigTest, TextNestedPastTheReadersLimitReadsAsNoJson) {
    const std::string deep = std::string(1200, '[') + std::string(1200, ']');
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"deep value", deep},
        {"deep member after a good one", R"({"a":1,"b":)" + deep + "}"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Forget();
        const std::string path = dir.File("deep.json");
        WriteFile(path, c.text);
        JsConfig* config = nullptr;
        ASSERT_NO_THROW(config = Open(path));
        EXPECT_TRUE(config->GetValue("a").isNull());
        config->SetValue("c", 3);
        EXPECT_EQ(ReadFile(path), "{\n   \"c\" : 3\n}\n");
    }
}

// The rewrite goes through a sibling file renamed over the old one: a writer
// killed at any moment leaves the old text or the new one, never a cut file.
TEST_F(JsConfigTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    const std::string path = dir.File("killed.json");
    const std::string kValues[] = {std::string(30000, 'a'), std::string(20000, 'b')};
    std::vector<std::string> wholeFiles;
    for (const std::string& value : kValues) {
        Json::Value document(Json::objectValue);
        document["k"] = value;
        wholeFiles.push_back(Json::StyledWriter().write(document));
    }
    WriteFile(path, wholeFiles[0]);

    std::mt19937 random(11);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            Forget();
            JsConfig* config = Open(path);
            for (int i = 0;; ++i) {
                config->SetValue("k", kValues[i % 2]);
                if (i == 0 && write(ready[1], "x", 1) != 1) {
                    _exit(1);
                }
            }
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // Where the kill lands is the point of the test, so it is random.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string text = ReadFile(path);
        Json::Value parsed;
        EXPECT_TRUE(Json::Reader().parse(text, parsed));
        EXPECT_TRUE(text == wholeFiles[0] || text == wholeFiles[1])
            << text.size() << " bytes: " << text.substr(0, 40);
    }
}

TEST_F(JsConfigTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::string path = dir.File("limited.json");
    const std::string old = "{\n   \"a\" : 1\n}\n";
    WriteFile(path, old);
    const std::string logPath = dir.File("log.txt");

    // The file size limit cuts the new text after 4096 bytes; the child
    // carries it so the test process keeps writing freely.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log::Create(logPath, false, false, Log::EROR, Log::NOTE);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Forget();
        JsConfig* config = Open(path);
        config->SetValue("big", std::string(10000, 'x'));
        _exit(config->GetValue("big").asString().size() == 10000 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadFile(path), old);
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
    const std::string log = ReadFile(logPath);
    EXPECT_NE(log.find("[EROR]"), std::string::npos) << log;
    EXPECT_NE(log.find("Write file [" + path + "] failed: File too large"), std::string::npos)
        << log;
}

// A configuration kept on persistent storage behind a link: the write goes
// to the file the link points to, and the link stays a link.
TEST_F(JsConfigTest, ALinkedPathStaysALinkAndItsTargetIsRewritten) {
    const std::string storage = dir.File("storage");
    const std::string etc = dir.File("etc");
    ASSERT_EQ(mkdir(storage.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(etc.c_str(), 0755), 0);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link -> what it holds
        bool targetExists;
    } kCases[] = {
        {"absolute link", {{"etc/a.json", storage + "/a.json"}}, true},
        {"relative link", {{"etc/b.json", "../storage/b.json"}}, true},
        {"chain of links", {{"etc/c.json", "c2.json"}, {"etc/c2.json", storage + "/c.json"}}, true},
        {"dangling link", {{"etc/d.json", "../storage/d.json"}}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const auto& link : c.links) {
            ASSERT_EQ(symlink(link.second.c_str(), dir.File(link.first).c_str()), 0);
        }
        const std::string path = dir.File(c.links.front().first);
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string target = storage + "/" + name.substr(0, 1) + ".json";
        if (c.targetExists) {
            WriteFile(target, "{\"old\": 1}");
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        }

        Forget();
        JsConfig* config = Open(path);
        config->SetValue("new", 2);

        for (const auto& link : c.links) {
            struct stat st;
            ASSERT_EQ(lstat(dir.File(link.first).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first << " is no longer a link";
        }
        const std::string expected =
            c.targetExists ? "{\n   \"new\" : 2,\n   \"old\" : 1\n}\n" : "{\n   \"new\" : 2\n}\n";
        EXPECT_EQ(ReadFile(target), expected);
        EXPECT_EQ(ReadFile(path), expected);
        if (c.targetExists) {
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        EXPECT_NE(access((target + ".tmp").c_str(), F_OK), 0);
        EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
    }
}

TEST_F(JsConfigTest, ALinkLoopIsAFailedWriteThatKeepsTheValue) {
    const std::string logPath = dir.File("log.txt");
    Log::Create(logPath, true, false, Log::EROR, Log::NOTE);
    const std::string path = dir.File("loop.json");
    ASSERT_EQ(symlink("loop2.json", path.c_str()), 0);
    ASSERT_EQ(symlink("loop.json", dir.File("loop2.json").c_str()), 0);
    JsConfig* config = Open(path);
    config->SetValue("a", 5);
    EXPECT_EQ(config->GetValue("a").asInt(), 5);
    Log::Release();
    EXPECT_NE(ReadFile(logPath).find("Write file [" + path +
                                     "] failed: Too many levels of symbolic links"),
              std::string::npos)
        << ReadFile(logPath);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(JsConfigTest, UnwritableFileKeepsTheValueInTheDocumentAndLogsAnError) {
    const std::string logPath = dir.File("log.txt");
    Log::Create(logPath, true, false, Log::EROR, Log::NOTE);
    const std::string path = dir.Path() + "/no/such/dir/conf.json";
    JsConfig* config = Open(path);
    config->SetValue("a", 5);
    EXPECT_EQ(config->GetValue("a").asInt(), 5);
    Log::Release();
    EXPECT_NE(ReadFile(logPath).find("[EROR]"), std::string::npos);
    EXPECT_NE(ReadFile(logPath).find("Write file [" + path + "] failed: No such file or directory"),
              std::string::npos)
        << ReadFile(logPath);
}

TEST_F(JsConfigTest, SetValueLogsTheChangeAtDebugLevel) {
    const std::string logPath = dir.File("log.txt");
    Log::Create(logPath, true, false, Log::NOTE, Log::NOTE);
    JsConfig* config = Open(dir.File("conf.json"));

    Json::Value object(Json::objectValue);
    object["x"] = 1;
    config->SetValue("s", std::string("v%s"));
    config->SetValue("i", -7);
    config->SetValue("b", false);
    config->SetValue("j", object);
    Log::Release();

    const std::string log = ReadFile(logPath);
    const std::string kExpected[] = {
        "[DBUG]", "SetValue key[s] value[v%s]\n", "SetValue key[i] value[-7]\n",
        "SetValue key[b] value[false]\n", "SetValue key[j] value[" + object.toStyledString() + "]\n"};
    for (const std::string& expected : kExpected) {
        SCOPED_TRACE(expected);
        EXPECT_NE(log.find(expected), std::string::npos) << log;
    }
}

TEST_F(JsConfigTest, ConcurrentChangesLeaveACompleteFile) {
    const std::string path = dir.File("conc.json");
    JsConfig* config = Open(path);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([config, t] {
            for (int i = 0; i < 50; ++i) {
                config->SetValue("k" + std::to_string(t), i);
                config->GetValue("k0");
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    Json::Value written;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(ReadFile(path), written));
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(written["k" + std::to_string(t)].asInt(), 49);
    }
}

}  // namespace
