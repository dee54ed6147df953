#include "common/Sources/Log/Log.h"

#include "common/Sources/Log/LogImpl.h"
#include "common/Sources/Utils/Exception.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const char kTime[] = R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\])";
const char kThread[] = R"(\[\d{10}\])";
const char kEsc[] = "\x1b";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string Quote(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([\[\]\.\*\+\?\(\)\{\}\|\^\$\\])"), R"(\$&)");
}

// "[%18s:%4d] " as MacroLog writes it for this file.
std::string SourcePrefix(int line) {
    char prefix[64];
    std::snprintf(prefix, sizeof(prefix), "[%18s:%4d] ", "LogTest.cpp", line);
    return prefix;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetRecordForm(Log::TEXT_FORM); }
    void TearDown() override {
        Log::Release();
        Log::SetRecordForm(Log::TEXT_FORM);
    }

    std::string LogFile() const { return dir.File("test.log"); }

    TempDir dir;
};

TEST_F(LogTest, FileKeepsLevelsUpToItsLevelConsoleShowsAll) {
    Log::Create(LogFile(), false, true, Log::INFO, Log::NOTE);
    CaptureStdout();
    const int line = __LINE__ + 1;
    XLOG(INFO, "random time: %d", 12);
    XLOG(DBUG, "debug %s", "only on console");
    XLOG(NOTE, "note");
    XLOG(CRIT, "critical");
    XLOG(EROR, "error");
    XLOG(WARN, "warn");
    const std::string console = GetCapturedStdout();

    const std::vector<std::string> file = Lines(ReadFile(LogFile()));
    ASSERT_EQ(file.size(), 4u) << ReadFile(LogFile());
    EXPECT_TRUE(std::regex_match(file[0], std::regex(std::string(R"(\[INFO\])") + kTime + kThread +
                                                     Quote(SourcePrefix(line)) +
                                                     "random time: 12")))
        << file[0];
    EXPECT_NE(file[1].find("[CRIT]"), std::string::npos);
    EXPECT_NE(file[2].find("[EROR]"), std::string::npos);
    EXPECT_NE(file[3].find("[WARN]"), std::string::npos);

    const struct {
        const char* tag;
        const char* colour;
        const char* text;
    } kConsole[] = {
        {"[INFO]", "[39m", "random time: 12"}, {"[DBUG]", "[36m", "debug only on console"},
        {"[NOTE]", "[32m", "note"},            {"[CRIT]", "[95m", "critical"},
        {"[EROR]", "[31m", "error"},           {"[WARN]", "[33m", "warn"},
    };
    std::string expected;
    for (const auto& c : kConsole) {
        expected += Quote(kEsc + std::string(c.colour) + c.tag) + kTime + kThread + R"(\[ +LogTest\.cpp: *\d+\] )" +
                    Quote(c.text) + "\n" + Quote(kEsc + std::string("[39m"));
    }
    EXPECT_TRUE(std::regex_match(console, std::regex(expected))) << console;
}

TEST_F(LogTest, LevelTagsAndColours) {
    const struct {
        int level;
        const char* tag;
        unsigned int colour;
    } kCases[] = {
        {0, "[CRIT]", 95}, {1, "[EROR]", 31}, {2, "[WARN]", 33},    {3, "[INFO]", 39},
        {4, "[DBUG]", 36}, {5, "[NOTE]", 32}, {6, "[Unknown]", 39}, {-1, "[Unknown]", 39},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(LogImpl::GetLogLevel(static_cast<Log::Level>(c.level)), c.tag);
        EXPECT_EQ(LogImpl::ToEscapeCode(static_cast<Log::Level>(c.level)), c.colour);
    }
}

TEST_F(LogTest, UnknownLevelReachesTheFileOnlyWhenTheFileLevelAllowsIt) {
    Log::Create(LogFile(), false, false, Log::NOTE, Log::NOTE);
    const Log::Level seven = static_cast<Log::Level>(7);
    XLOG_TEXT(NOTE, "note kept");
    MacroLog(seven, __FILE__, __LINE__, "dropped at NOTE");
    Log::ChangeLogFileLevel(seven);
    MacroLog(seven, __FILE__, __LINE__, "kept at 7");
    const std::string file = ReadFile(LogFile());
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u) << file;
    EXPECT_EQ(lines[0].rfind("[NOTE]", 0), 0u);
    EXPECT_EQ(lines[1].rfind("[Unknown]", 0), 0u);
    EXPECT_NE(lines[1].find("kept at 7"), std::string::npos);
}

TEST_F(LogTest, ConsoleLevelIsStoredButNeverFilters) {
    Log::Create("", false, true, Log::INFO, Log::CRIT);
    Log::ChangeLogConsoleLevel(Log::CRIT);
    CaptureStdout();
    XLOG_TEXT(NOTE, "still shown");
    EXPECT_NE(GetCapturedStdout().find("still shown"), std::string::npos);
}

TEST_F(LogTest, TextIsDataNeverAFormat) {
    Log::Create(LogFile(), false, false, Log::INFO, Log::NOTE);
    const std::string text = "100%s %d %n %%";
    XLOG_TEXT(INFO, text);
    XLOG(INFO, "%s", text.c_str());
    const std::vector<std::string> lines = Lines(ReadFile(LogFile()));
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.substr(line.size() - text.size()), text);
    }
}

TEST_F(LogTest, LongTextIsCutAt4095Characters) {
    Log::Create(LogFile(), false, false, Log::INFO, Log::NOTE);
    const int line = __LINE__ + 1;
    XLOG_TEXT(INFO, std::string(5000, 'z'));
    const std::vector<std::string> lines = Lines(ReadFile(LogFile()));
    ASSERT_EQ(lines.size(), 1u);
    const std::string prefix = SourcePrefix(line);
    const std::size_t start = lines[0].find(prefix);
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(lines[0].substr(start), prefix + std::string(4095 - prefix.size(), 'z'));

    EXPECT_EQ(PrintArgs("%s", std::string(5000, 'q').c_str()), std::string(4095, 'q'));
}

TEST_F(LogTest, ShortLinesBringTwoDiagnosticsOnStdout) {
    // A line of 44 + n characters (tag, time, thread, text, newline): below 60
    // the source prefix cannot be in it.
    const struct {
        const char* name;
        std::string text;
        bool console;
        bool diagnostics;
    } kCases[] = {
        {"empty text", "", true, true},
        {"59 characters", std::string(15, 'a'), true, true},
        {"60 characters", std::string(16, 'a'), true, false},
        {"console off, file on", "", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Log::Create(LogFile(), false, c.console, Log::INFO, Log::NOTE);
        CaptureStdout();
        Log::Write(Log::INFO, "%s", c.text.c_str());
        const std::string out = GetCapturedStdout();
        Log::Release();

        const std::vector<std::string> lines = Lines(ReadFile(LogFile()));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].size() + 1, 44 + c.text.size());

        const std::string diagnostic = Quote(kEsc + std::string("[36m[DBUG]")) + kTime + kThread +
                                       R"(\[ +LogImpl\.cpp: *\d+\] )";
        const std::string first = diagnostic + R"(\[INFO\] >> )" + kTime + " >> " + kThread +
                                  " >> " + c.text + "\n" + kEsc + R"(\[39m)";
        const std::string second =
            diagnostic + R"(please check your lib\.\.\.)" + "\n" + kEsc + R"(\[39m)";
        const std::string consoleLine = c.console ? Quote(kEsc + std::string("[39m")) + R"([\s\S]*)" : "";
        if (c.diagnostics) {
            EXPECT_TRUE(std::regex_match(out, std::regex(first + second + consoleLine))) << out;
        } else {
            EXPECT_EQ(out.find("please check your lib..."), std::string::npos) << out;
        }
    }
}

TEST_F(LogTest, TextThroughMacroLogNeverBringsDiagnostics) {
    Log::Create("", false, true, Log::INFO, Log::NOTE);
    CaptureStdout();
    XLOG_TEXT(INFO, "");
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out.find("please check your lib..."), std::string::npos) << out;
}

TEST_F(LogTest, NoFileAndNoConsoleWritesNothingAtAll) {
    Log::Create("", false, false, Log::NOTE, Log::NOTE);
    CaptureStdout();
    Log::Write(Log::INFO, "%s", "");
    XLOG_TEXT(CRIT, "nothing");
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(LogTest, JsonFormWritesSortedRecordsAndTaggedConsoleLines) {
    Log::SetRecordForm(Log::JSON_FORM);
    Log::Create(LogFile(), false, true, Log::INFO, Log::NOTE);
    CaptureStdout();
    const int line = __LINE__ + 1;
    XLOG(INFO, "say \"%s\"", "hi");
    XLOG_TEXT(DBUG, "console only");
    Log::Write(Log::WARN, "%s", "");  // short, but no diagnostics in this form
    const std::string console = GetCapturedStdout();

    const std::string file = ReadFile(LogFile());
    const std::vector<std::string> records = Lines(file);
    ASSERT_EQ(records.size(), 2u) << file;
    EXPECT_TRUE(std::regex_match(
        records[0], std::regex(R"(\{"id_process":"\[IO\]","local_time":")" + std::string(kTime) +
                               R"(","log_level":"\[INFO\]","message":")" +
                               Quote(SourcePrefix(line)) + R"(say \\"hi\\""\})")))
        << records[0];
    EXPECT_EQ(file.back(), '\n');
    Json::Value parsed;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(records[1], parsed));
    EXPECT_EQ(parsed["log_level"].asString(), "[WARN]");
    EXPECT_EQ(parsed["message"].asString(), "");

    EXPECT_EQ(console.find("please check your lib..."), std::string::npos) << console;
    const std::vector<std::string> consoleLines = Lines(console);
    ASSERT_EQ(consoleLines.size(), 4u) << console;  // 3 lines + the final colour reset
    EXPECT_TRUE(std::regex_match(
        consoleLines[0], std::regex(Quote(kEsc + std::string("[39m[IO]")) + kThread +
                                    R"(\[INFO\])" + kTime + Quote(SourcePrefix(line)) +
                                    R"(say "hi")")))
        << consoleLines[0];
    EXPECT_NE(consoleLines[1].find("[DBUG]"), std::string::npos);
}

TEST_F(LogTest, QueueKeeps500TextsAndPushWritesThemInOrderAtNote) {
    Log::Create(LogFile(), false, false, Log::NOTE, Log::NOTE);
    for (int i = 0; i < 501; ++i) {
        Log::Queue("queued " + std::to_string(i));
    }
    EXPECT_EQ(ReadFile(LogFile()), "");
    Log::PushQueue();
    Log::PushQueue();  // the queue is empty now

    const std::vector<std::string> lines = Lines(ReadFile(LogFile()));
    ASSERT_EQ(lines.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(lines[i].rfind("[NOTE]", 0), 0u);
        const std::string expected = "queued " + std::to_string(i);
        EXPECT_EQ(lines[i].substr(lines[i].size() - expected.size()), expected);
    }
}

TEST_F(LogTest, CreateOnAMissingDirectoryThrowsAndLeavesNoLog) {
    Log::Create(LogFile(), false, false, Log::INFO, Log::NOTE);
    try {
        Log::Create(dir.Path() + "/missing/dir/x.log", true, true, Log::INFO, Log::NOTE);
        FAIL() << "no exception";
    } catch (const libX::utils::Exception& e) {
        const std::string what = e.what();
        EXPECT_TRUE(std::regex_match(
            what, std::regex(R"(\[exception\] create log file error \[002\]:<<No such file or directory>> thread \[-?\d+\] at \[LogImpl\.cpp\] line \[\d+\])")))
            << what;
    }
    CaptureStdout();
    XLOG_TEXT(CRIT, "lost");
    Log::Write(Log::CRIT, "%s", "");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(ReadFile(LogFile()), "");
}

TEST_F(LogTest, AppendKeepsOldLinesTruncateDropsThem) {
    WriteFile(LogFile(), "old line\n");
    Log::Create(LogFile(), true, false, Log::INFO, Log::NOTE);
    XLOG_TEXT(INFO, "appended");
    EXPECT_EQ(ReadFile(LogFile()).rfind("old line\n[INFO]", 0), 0u);

    Log::Create(LogFile(), false, false, Log::INFO, Log::NOTE);
    XLOG_TEXT(INFO, "fresh");
    const std::vector<std::string> lines = Lines(ReadFile(LogFile()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("fresh"), std::string::npos);
}

TEST_F(LogTest, CreateReplacesTheWriterAndReleaseEndsIt) {
    const std::string first = dir.File("first.log");
    const std::string second = dir.File("second.log");
    Log::Create(first, false, false, Log::INFO, Log::NOTE);
    XLOG_TEXT(INFO, "one");
    Log::Create(second, false, false, Log::INFO, Log::NOTE);
    XLOG_TEXT(INFO, "two");
    Log::Release();
    XLOG_TEXT(INFO, "three");
    Log::Queue("four");
    Log::PushQueue();

    EXPECT_EQ(Lines(ReadFile(first)).size(), 1u);
    const std::vector<std::string> lines = Lines(ReadFile(second));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("two"), std::string::npos);
}

TEST_F(LogTest, ConcurrentWritersNeverInterleave) {
    Log::Create(LogFile(), false, false, Log::INFO, Log::NOTE);
    const int kThreads = 4;
    const int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                XLOG(INFO, "thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
                Log::Queue("queued");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Log::PushQueue();
    const std::regex written(std::string(R"(\[INFO\])") + kTime + kThread +
                             R"(\[ +LogTest\.cpp: *\d+\] thread (\d) line \d+ ([a-d])\2{99})");
    int written_lines = 0;
    int queued_lines = 0;
    for (const std::string& line : Lines(ReadFile(LogFile()))) {
        if (std::regex_match(line, written)) {
            ++written_lines;
        } else if (line.rfind("[NOTE]", 0) == 0) {
            ++queued_lines;
        } else {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(written_lines, kThreads * kLines);
    EXPECT_EQ(queued_lines, 0);  // NOTE is above the file level INFO
}

TEST_F(LogTest, WritersSurviveCreateAndReleaseOnAnotherThread) {
    Log::Create(LogFile(), false, false, Log::INFO, Log::NOTE);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t) {
        writers.emplace_back([&stop] {
            while (!stop) {
                XLOG_TEXT(INFO, "busy");
                Log::Queue("q");
                Log::PushQueue();
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        Log::Create(dir.File("swap" + std::to_string(i % 2) + ".log"), true, false, Log::INFO,
                    Log::NOTE);
        Log::Release();
    }
    stop = true;
    for (std::thread& writer : writers) {
        writer.join();
    }
    for (const std::string& line : Lines(ReadFile(dir.File("swap0.log")))) {
        EXPECT_EQ(line.rfind("[INFO]", 0), 0u) << line;
    }
}

TEST_F(LogTest, CreateAndReleaseGetInWhileFourThreadsLogBackToBack) {
    Log::Create(LogFile(), false, false, Log::INFO, Log::NOTE);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&stop, &written] {
            while (!stop) {
                XLOG_TEXT(INFO, "busy");
                ++written;
            }
        });
    }
    // The writers must be at it before the swaps start.
    ASSERT_TRUE(testsupport::WaitFor([&written] { return written > 1000; }));

    std::atomic<bool> swapped{false};
    std::thread swapper([this, &swapped] {
        for (int i = 0; i < 20; ++i) {
            Log::Create(dir.File("swap" + std::to_string(i % 2) + ".log"), true, false, Log::INFO,
                        Log::NOTE);
            Log::Release();
        }
        Log::Create(dir.File("last.log"), false, false, Log::INFO, Log::NOTE);
        swapped = true;
    });
    const bool done = testsupport::WaitFor([&swapped] { return swapped.load(); });
    // A starved swapper gets in only once the writers stop.
    stop = true;
    for (std::thread& writer : writers) {
        writer.join();
    }
    swapper.join();
    EXPECT_TRUE(done) << "Create/Release still waiting after 10 s";
    for (const char* file : {"swap0.log", "swap1.log"}) {
        for (const std::string& line : Lines(ReadFile(dir.File(file)))) {
            EXPECT_NE(line.find("] busy"), std::string::npos) << line;
        }
    }
}

}  // namespace
