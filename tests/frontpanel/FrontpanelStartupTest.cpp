#include "frontpanel/FrontpanelStartup.h"

#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

using libX::utils::HardwareInfo;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Captures what a stream receives.
class Capture {
public:
    Capture() : m_stream(open_memstream(&m_buffer, &m_size)) {}
    ~Capture() {
        if (m_stream != nullptr) {
            std::fclose(m_stream);
        }
        std::free(m_buffer);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    FILE* Stream() { return m_stream; }
    std::string Text() {
        std::fflush(m_stream);
        return std::string(m_buffer, m_size);
    }

private:
    char* m_buffer = nullptr;
    size_t m_size = 0;
    FILE* m_stream;
};

struct Parsed {
    bool ok = false;
    std::string out;
    std::string err;
    FrontpanelStartup startup;
};

Parsed Parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    Capture out;
    Capture err;
    Parsed parsed;
    parsed.ok = parsed.startup.ParseOptions(static_cast<int>(args.size()), argv.data(),
                                            out.Stream(), err.Stream());
    parsed.out = out.Text();
    parsed.err = err.Text();
    return parsed;
}

const char* const kHelp = "set -c /path/configfile\n";

}  // namespace

TEST(FrontpanelStartupTest, OptionsAreReadAndAMissingConfigurationPathStopsTheStart) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        std::string out;
        std::string config;
        std::string program;
    } kCases[] = {
        {{"frontpanel", "-h"}, false, kHelp, "", "frontpanel"},
        {{"frontpanel"}, false, "", "", "frontpanel"},
        {{"frontpanel", "-c", ""}, false, "", "", "frontpanel"},
        {{"frontpanel", "-h", "-c", "/p/config"}, true, kHelp, "/p/config", "frontpanel"},
        {{"frontpanel", "-c", "/a", "--configpath", "/b"}, true, "", "/b", "frontpanel"},
        {{"frontpanel", "--configpath=/c", "--help"}, true, kHelp, "/c", "frontpanel"},
        // Unknown options and stray words are passed over.
        {{"frontpanel", "-q", "stray", "--bogus", "-c", "/p"}, true, "", "/p", "frontpanel"},
        {{"/usr/sbin/name", "-c", "/p"}, true, "", "/p", "name"},
        {{"./bin/", "-c", "/p"}, true, "", "/p", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.ok, c.ok);
        EXPECT_EQ(parsed.out, c.out);
        EXPECT_EQ(parsed.startup.ConfigPath(), c.config);
        EXPECT_EQ(parsed.startup.ProgramName(), c.program);
        if (c.ok) {
            EXPECT_EQ(parsed.err, "");
        } else {
            EXPECT_NE(parsed.err.find("No configuration file"), std::string::npos) << parsed.err;
        }
    }
}

class FrontpanelStartupStartTest : public ::testing::Test {
protected:
    void TearDown() override {
        Log::Release();
        Log::SetRecordForm(Log::TEXT_FORM);
        JsConfig::ResetInstance();
    }

    // Parses "-c <config>" with the given argv[0] and starts.
    FrontpanelStartup Started(const std::string& configText,
                              const std::string& argv0 = "frontpanel") {
        const std::string config = m_dir.File("config.json");
        WriteFile(config, configText);
        Parsed parsed = Parse({argv0, "-c", config});
        EXPECT_TRUE(parsed.ok);
        parsed.startup.Start();
        return parsed.startup;
    }

    void Restart() {
        Log::Release();
        JsConfig::ResetInstance();
    }

    std::string LogPath() const { return m_dir.File("frontpanel.log"); }

    TempDir m_dir;
};

TEST_F(FrontpanelStartupStartTest, ReadsTheKeysOfItsProgramBlockAndLogsJsonRecords) {
    const FrontpanelStartup startup = Started(R"({
        "macaddr": "AA:BB:CC:DD:EE:FF",
        "component_keepalive": 30,
        "main_component": {
            "frontpanel": {"LogFile": "/nonexistent/other.log"},
            "name": {"LogFile": ")" + LogPath() +
                                                  R"(",
                     "InstallPath": "/opt/install", "RunPath": "/opt/run/"}
        }})",
                                              "/usr/sbin/name");

    EXPECT_EQ(startup.MacAddr(), "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(startup.KeepAlive(), 30);
    EXPECT_EQ(startup.LogFile(), LogPath());
    EXPECT_EQ(HardwareInfo::GetProgramName(), "name");
    EXPECT_EQ(HardwareInfo::GetSourcePath(), "/opt/install/");
    EXPECT_EQ(HardwareInfo::GetRunPath(), "/opt/run/");

    // The log is open in the JSON-record form, file level INFO.
    Log::Write(Log::INFO, "%s", "a \"quoted\" text");
    Log::Write(Log::DBUG, "%s", "too detailed for the file");
    const std::string log = ReadFile(LogPath());
    std::istringstream lines(log);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << log;
    EXPECT_EQ(line.rfind(R"({"id_process":"[IO]","local_time":"[)", 0), 0u) << line;
    const auto level = line.find(R"(","log_level":"[INFO]","message":"a \"quoted\" text"})");
    EXPECT_NE(level, std::string::npos) << line;
    EXPECT_EQ(
        level + std::string(R"(","log_level":"[INFO]","message":"a \"quoted\" text"})").size(),
        line.size());
    EXPECT_FALSE(std::getline(lines, line)) << log;
}

TEST_F(FrontpanelStartupStartTest, PathsEndInASlash) {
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
            *c.member ? std::string(R"("InstallPath": )") + c.member : std::string();
        const std::string run =
            *c.member ? std::string(R"(, "RunPath": )") + c.member : std::string();
        const FrontpanelStartup startup =
            Started(R"({"main_component": {"frontpanel": {)" + install + run + "}}}");
        EXPECT_EQ(startup.InstallPath(), c.expected);
        EXPECT_EQ(startup.RunPath(), c.expected);
        EXPECT_EQ(HardwareInfo::GetSourcePath(), c.expected);
        EXPECT_EQ(HardwareInfo::GetRunPath(), c.expected);
        Restart();
    }
}

TEST_F(FrontpanelStartupStartTest, KeepaliveKindsThatStartAndThatEndTheStart) {
    const struct {
        const char* value;  // JSON text of "component_keepalive", empty for none
        bool starts;
        int keepalive;
    } kCases[] = {
        {"30", true, 30},
        {"-5", true, -5},
        {"true", true, 1},
        {"", true, 0},
        {"2147483647", true, 2147483647},
        {R"("30")", false, 0},
        {"[30]", false, 0},
        {R"({"s": 30})", false, 0},
        {"4294967296", false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(*c.value ? c.value : "(none)");
        const std::string member =
            *c.value ? std::string(R"("component_keepalive": )") + c.value + "," : std::string();
        const std::string config = "{" + member + R"("macaddr": "m"})";
        if (c.starts) {
            EXPECT_EQ(Started(config).KeepAlive(), c.keepalive);
        } else {
            EXPECT_THROW(Started(config), std::exception);
        }
        Restart();
    }
}

TEST_F(FrontpanelStartupStartTest, AMissingOrBrokenConfigurationFileStartsWithDefaults) {
    for (const char* text : {"", "{ not json"}) {
        SCOPED_TRACE(text);
        const FrontpanelStartup startup = Started(text);
        EXPECT_EQ(startup.MacAddr(), "");
        EXPECT_EQ(startup.KeepAlive(), 0);
        EXPECT_EQ(startup.LogFile(), "");  // console only
        EXPECT_EQ(startup.InstallPath(), "/");
        EXPECT_EQ(startup.RunPath(), "/");
        Restart();
    }
}

TEST_F(FrontpanelStartupStartTest, StartFailuresThrow) {
    const struct {
        const char* name;
        std::string config;
    } kCases[] = {
        {"log directory missing", R"({"main_component": {"frontpanel": {"LogFile": ")" +
                                      m_dir.File("no/dir.log") + R"("}}})"},
        {"mac address as array", R"({"macaddr": ["AA"]})"},
        {"program block as text", R"({"main_component": {"frontpanel": "x"}})"},
        {"main_component as text", R"({"main_component": "frontpanel"})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Started(c.config), std::exception);
        Restart();
    }
}

TEST_F(FrontpanelStartupStartTest, AConfigurationPathOfBlanksOnlyThrows) {
    Parsed parsed = Parse({"frontpanel", "-c", "   "});
    ASSERT_TRUE(parsed.ok);
    EXPECT_THROW(parsed.startup.Start(), std::exception);
}
