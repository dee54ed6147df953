#include "airlift/AirliftStartup.h"

#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using libX::utils::HardwareInfo;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct Parsed {
    bool ok = false;
    std::string output;
    AirliftStartup startup;
};

Parsed Parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    Parsed parsed;
    parsed.ok = parsed.startup.ParseOptions(static_cast<int>(args.size()), argv.data(), out);
    std::fclose(out);
    parsed.output.assign(buffer, size);
    std::free(buffer);
    return parsed;
}

const char* const kHelp = "set -c /path/configfile\nset -o /path/infofile\n";

}  // namespace

TEST(AirliftStartupTest, OptionsAreReadAndAMissingInfoPathStopsTheStart) {
    const std::string help = kHelp;
    const struct {
        std::vector<std::string> args;
        bool ok;
        std::string output;
        std::string config;
        std::string info;
        std::string program;
    } kCases[] = {
        {{"airlift", "-h"}, false, help + "No version info file\n", "", "", ""},
        {{"airlift", "-h", "-o", "/p/info", "-c", "/p/config"},
         true,
         help,
         "/p/config",
         "/p/info",
         "airlift"},
        {{"airlift", "-c", "/p/config"}, false, "No version info file\n", "/p/config", "", ""},
        {{"airlift", "-c", "/p/config", "-o", ""},
         false,
         "No version info file\n",
         "/p/config",
         "",
         ""},
        {{"airlift", "-o", "/a", "-o", "/b", "-c", "/x", "--configpath", "/y"},
         true,
         "",
         "/y",
         "/b",
         "airlift"},
        // Unknown options, stray words and a missing argument are passed over.
        {{"airlift", "--infopath=/i", "-q", "stray", "--bogus", "-c"},
         true,
         "",
         "",
         "/i",
         "airlift"},
        {{"airlift", "--help", "--infopath", "/i"}, true, help, "", "/i", "airlift"},
        {{"/usr/sbin/name", "-o", "/i"}, true, "", "", "/i", "name"},
        {{"name", "-o", "/i"}, true, "", "", "/i", "name"},
        {{"./bin/", "-o", "/i"}, true, "", "", "/i", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.ok, c.ok);
        EXPECT_EQ(parsed.output, c.output);
        EXPECT_EQ(parsed.startup.ConfigPath(), c.config);
        if (c.ok) {
            EXPECT_EQ(parsed.startup.InfoPath(), c.info);
            EXPECT_EQ(parsed.startup.ProgramName(), c.program);
        }
    }
}

class AirliftStartupStartTest : public ::testing::Test {
protected:
    void TearDown() override {
        Log::Release();
        JsConfig::ResetInstance();
    }

    // Parses "-c <config> -o <info>" with the given argv[0] and starts.
    AirliftStartup Started(const std::string& configText, const std::string& argv0 = "airlift") {
        const std::string config = m_dir.File("config.json");
        WriteFile(config, configText);
        Parsed parsed = Parse({argv0, "-c", config, "-o", m_dir.File("info.json")});
        EXPECT_TRUE(parsed.ok);
        parsed.startup.Start();
        return parsed.startup;
    }

    std::string LogPath() const { return m_dir.File("airlift.log"); }

    TempDir m_dir;
};

TEST_F(AirliftStartupStartTest, ReadsTheKeysOfItsProgramBlockAndLogsTheBanner) {
    const AirliftStartup startup = Started(R"({
        "macaddr": "AA:BB:CC:DD:EE:FF",
        "component_keepalive": 30,
        "main_component": {
            "airlift": {"LogFile": "/nonexistent/other.log", "url_base": "http://other"},
            "name": {"LogFile": ")" + LogPath() +
                                               R"(", "url_base": "http://127.0.0.1:8080/api",
                     "InstallPath": "/opt/install", "RunPath": "/opt/run/"}
        }})",
                                           "/usr/sbin/name");

    EXPECT_EQ(startup.MacAddr(), "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(startup.KeepAlive(), 30);
    EXPECT_EQ(startup.LogFile(), LogPath());
    EXPECT_EQ(startup.UrlBase(), "http://127.0.0.1:8080/api");
    EXPECT_EQ(HardwareInfo::GetProgramName(), "name");
    EXPECT_EQ(HardwareInfo::GetSourcePath(), "/opt/install/");
    EXPECT_EQ(HardwareInfo::GetRunPath(), "/opt/run/");

    const std::string log = ReadFile(LogPath());
    const auto run = log.find("] Run name - Version 3\n");
    const auto vora = log.find("] VORA PRODUCTION\n");
    ASSERT_NE(run, std::string::npos) << log;
    ASSERT_NE(vora, std::string::npos) << log;
    EXPECT_LT(run, vora);
    EXPECT_EQ(log.rfind("[INFO]", run), log.rfind('\n', run) + 1) << "banner not at INFO: " << log;
}

TEST_F(AirliftStartupStartTest, PathsEndInASlash) {
    const struct {
        const char* member;  // JSON text of the member, or empty for none
        const char* expected;
    } kCases[] = {
        {R"("/opt/run")", "/opt/run/"},
        {R"("/opt/run/")", "/opt/run/"},
        {R"("")", "/"},
        {"", "/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.member);
        const std::string install =
            *c.member ? std::string(R"("InstallPath": )") + c.member + "," : "";
        const std::string run = *c.member ? std::string(R"("RunPath": )") + c.member + "," : "";
        const AirliftStartup startup = Started(R"({"main_component": {"airlift": {)" + install +
                                               run + R"("url_base": "u"}}})");
        EXPECT_EQ(startup.InstallPath(), c.expected);
        EXPECT_EQ(startup.RunPath(), c.expected);
        EXPECT_EQ(HardwareInfo::GetSourcePath(), c.expected);
        EXPECT_EQ(HardwareInfo::GetRunPath(), c.expected);
        Log::Release();
        JsConfig::ResetInstance();
    }
}

TEST_F(AirliftStartupStartTest, AMissingOrBrokenConfigurationFileStartsWithDefaults) {
    for (const char* text : {"", "{ not json"}) {
        SCOPED_TRACE(text);
        const AirliftStartup startup = Started(text);
        EXPECT_EQ(startup.MacAddr(), "");
        EXPECT_EQ(startup.KeepAlive(), 0);
        EXPECT_EQ(startup.LogFile(), "");  // console only
        EXPECT_EQ(startup.UrlBase(), "");
        EXPECT_EQ(startup.InstallPath(), "/");
        EXPECT_EQ(startup.RunPath(), "/");
        Log::Release();
        JsConfig::ResetInstance();
    }
}

TEST_F(AirliftStartupStartTest, ValuesOfTheWrongTypeEndTheStart) {
    const char* const kCases[] = {
        R"({"component_keepalive": "30"})",
        R"({"macaddr": ["AA"]})",
        R"({"main_component": {"airlift": {"url_base": {"host": "x"}}}})",
        R"({"main_component": "airlift"})",
        R"({"main_component": {"airlift": 5}})",
        "[1, 2]",  // a document that is not an object
    };
    for (const char* text : kCases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Started(text), std::exception);
        JsConfig::ResetInstance();
    }
}

TEST_F(AirliftStartupStartTest, ALogFileThatCannotBeOpenedEndsTheStart) {
    try {
        Started(R"({"main_component": {"airlift": {"LogFile": ")" + m_dir.File("no/such.log") +
                R"("}}})");
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("create log file error"), std::string::npos)
            << e.what();
    }
}

TEST_F(AirliftStartupStartTest, WithoutAConfigurationPathNothingStarts) {
    Parsed parsed = Parse({"airlift", "-o", m_dir.File("info.json")});
    ASSERT_TRUE(parsed.ok);
    try {
        parsed.startup.Start();
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("No configuration file"), std::string::npos)
            << e.what();
    }
}
