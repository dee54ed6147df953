#include "common/Sources/JsonConfigure/JsConfig.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const std::string kExamples = std::string(TEST_SOURCE_DIR) + "/../examples/";

enum Kind { TEXT, INTEGER, BOOLEAN };

bool HasKind(const Json::Value& value, Kind kind) {
    switch (kind) {
        case TEXT:
            return value.isString();
        case INTEGER:
            return value.isInt();
        case BOOLEAN:
            return value.isBool();
    }
    return false;
}

class ExampleFilesTest : public ::testing::Test {
protected:
    void TearDown() override { Open(""); }

    static JsConfig* Open(std::string path) {
        JsConfig::ResetInstance();
        JsConfig::SetFileConfigPath(path);
        return JsConfig::GetInstance();
    }
};

TEST_F(ExampleFilesTest, GatewayConfigurationServesBothDaemons) {
    JsConfig* config = Open(kExamples + "gateway.json");
    ASSERT_NE(config, nullptr);

    const struct {
        const char* key;
        Kind kind;
    } kTop[] = {
        {"macaddr", TEXT},           {"component_keepalive", INTEGER},
        {"version_number", INTEGER}, {"firmware_version", TEXT},
        {"led_version", TEXT},       {"mqtt_username", TEXT},
        {"mqtt_password", TEXT},
    };
    for (const auto& k : kTop) {
        SCOPED_TRACE(k.key);
        EXPECT_TRUE(HasKind(config->GetValue(k.key), k.kind));
    }
    EXPECT_EQ(config->GetValue("led_version").asString(), "v5");

    const Json::Value blocks = config->GetValue("main_component");
    const struct {
        const char* program;
        const char* key;
        Kind kind;
    } kBlocks[] = {
        {"airlift", "LogFile", TEXT},        {"airlift", "InstallPath", TEXT},
        {"airlift", "RunPath", TEXT},        {"airlift", "url_base", TEXT},
        {"airlift", "random_time", INTEGER}, {"airlift", "api_key", TEXT},
        {"airlift", "ca_file", TEXT},        {"frontpanel", "LogFile", TEXT},
        {"frontpanel", "InstallPath", TEXT}, {"frontpanel", "RunPath", TEXT},
    };
    for (const auto& k : kBlocks) {
        SCOPED_TRACE(std::string(k.program) + "/" + k.key);
        EXPECT_TRUE(HasKind(blocks[k.program][k.key], k.kind));
    }
    const std::string url = blocks["airlift"]["url_base"].asString();
    EXPECT_EQ(url.rfind("http://127.0.0.1", 0), 0u) << "examples point at loopback only";
}

TEST_F(ExampleFilesTest, VersionInfoIsInTheStoresOwnForm) {
    TempDir dir;
    const std::string original = ReadFile(kExamples + "version_info.json");
    const std::string copy = dir.File("version_info.json");
    WriteFile(copy, original);
    JsConfig* info = Open(copy);
    ASSERT_NE(info, nullptr);

    const struct {
        const char* key;
        Kind kind;
    } kMembers[] = {
        {"version_number", INTEGER}, {"version_name", TEXT}, {"version_min_id", INTEGER},
        {"download_id", TEXT},       {"updating", BOOLEAN},  {"updated", BOOLEAN},
    };
    for (const auto& m : kMembers) {
        SCOPED_TRACE(m.key);
        EXPECT_TRUE(HasKind(info->GetValue(m.key), m.kind));
    }
    // Rewriting an unchanged value reproduces the file byte for byte.
    info->SetValue("updated", info->GetValue("updated").asBool());
    EXPECT_EQ(ReadFile(copy), original);
}

}  // namespace
