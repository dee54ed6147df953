// FileHandler against a real HTTP server, real tar, truncate, chmod and sh,
// all inside a temporary run path.
#include "airlift/FileHandler/FileHandler.h"

#include "airlift/OtaDefine.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "tests/support/Firmware.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::HttpTestServer;
using testsupport::LogCapture;

class FileHandlerRealRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Blanks, a quote and a semicolon must reach tar, chmod and sh intact.
        m_runPath = m_dir.Path() + "/it's a run; path/";
        std::filesystem::create_directories(m_runPath);
        libX::utils::HardwareInfo::SetRunPath(m_runPath);
    }
    void TearDown() override { libX::utils::HardwareInfo::SetRunPath(""); }

    // An application package: update/script_update.sh writes `marker` and
    // exits with `exitCode`; signed with the development application key.
    std::string Package(const std::string& marker, int exitCode) {
        const std::string archive = testsupport::MakeTarGz({
            {"update/script_update.sh",
             "#!/bin/sh\necho updated > '" + marker + "'\nexit " + std::to_string(exitCode) + "\n"},
            {"update/payload.bin", testsupport::IncompressibleBytes(4096)},
        });
        return testsupport::SignFirmware(archive, testsupport::TestPrivateKey("app"));
    }

    testsupport::TempDir m_dir;
    std::string m_runPath;
    FileHandler m_handler;
};

TEST_F(FileHandlerRealRunTest, SignedPackageIsDownloadedCheckedUnpackedAndRun) {
    const std::string marker = m_dir.File("marker");
    const std::string package = Package(marker, 0);
    testsupport::WriteFile(m_dir.File("served"), package);
    HttpTestServer::Options options;
    options.script = R"({"routes":{"/fw":{"redirect":"/files/fw"},
        "/files/fw":{"body_file":")" +
                     m_dir.File("served") + R"("}}})";
    HttpTestServer server(options);

    std::string url = server.Url("/fw");
    std::string path = m_runPath + DOWNLOAD_FILE_NAME;
    ASSERT_EQ(ERROR_NONE, m_handler.DownloadFile(url, path));
    std::string checksum = testsupport::Md5Hex(package);
    EXPECT_EQ(ERROR_NONE, FileHandler::IsValid(path, checksum));
    if (testsupport::ReadFile(AIRLIFT_APP_PUBLIC_KEY_FILE) == testsupport::TestPublicKey("app")) {
        EXPECT_EQ(FW_APP, FileHandler::isType(path));
    }

    LogCapture log;
    std::string suffix = ".tar.gz";
    ASSERT_TRUE(m_handler.Extract(path, suffix));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + suffix));
    EXPECT_TRUE(log.Has("[INFO]", "File extract successfully!"));
    EXPECT_EQ(testsupport::IncompressibleBytes(4096),
              testsupport::ReadFile(m_runPath + "update/payload.bin"));

    std::string dir = m_runPath + "update";
    std::string script = "script_update.sh";
    EXPECT_TRUE(m_handler.ExecutedFile(dir, script));
    EXPECT_EQ("updated\n", testsupport::ReadFile(marker));
    EXPECT_TRUE(log.Has("[INFO]", "File executed successfully!"));
}

TEST_F(FileHandlerRealRunTest, FailingScriptRemovesTheUnpackedTree) {
    std::string path = m_runPath + DOWNLOAD_FILE_NAME;
    testsupport::WriteFile(path, Package(m_dir.File("marker"), 3));
    std::string suffix = ".tar.gz";
    ASSERT_TRUE(m_handler.Extract(path, suffix));
    std::string dir = m_runPath + "update";
    std::string script = "script_update.sh";
    EXPECT_FALSE(m_handler.ExecutedFile(dir, script));
    EXPECT_EQ("updated\n", testsupport::ReadFile(m_dir.File("marker")));
    EXPECT_FALSE(std::filesystem::exists(m_runPath + "update"));
}

TEST_F(FileHandlerRealRunTest, ArchiveThatIsNotGzipIsRemoved) {
    std::string path = m_runPath + DOWNLOAD_FILE_NAME;
    testsupport::WriteFile(path, testsupport::IncompressibleBytes(5000));
    std::string suffix = ".tar.gz";
    LogCapture log;
    EXPECT_FALSE(m_handler.Extract(path, suffix));
    EXPECT_FALSE(std::filesystem::exists(path + suffix));
    EXPECT_FALSE(log.Has("[INFO]", "File extract successfully!"));
}

TEST_F(FileHandlerRealRunTest, FailedDownloadsAnswerDownloadError) {
    HttpTestServer::Options options;
    options.script = R"({"routes":{"/missing":{"status":404,"body":"none"},
        "/cut":{"body":")" +
                     std::string(4000, 'x') + R"(","truncate_at":100}}})";
    HttpTestServer server(options);
    const struct {
        const char* name;
        std::string url;
        std::string path;
        const char* line;
    } kCases[] = {
        {"404", server.Url("/missing"), m_runPath + "a", "Downdload failed!"},
        {"truncated", server.Url("/cut"), m_runPath + "b", "Downdload failed!"},
        {"target cannot be opened", server.Url("/cut"), m_runPath + "no/dir/c",
         "Could not open file"},
    };
    for (auto c : kCases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(ERROR_DOWNLOAD, m_handler.DownloadFile(c.url, c.path));
        EXPECT_TRUE(log.Has("[EROR]", c.line));
    }
    // A partly written file stays for the caller to remove.
    EXPECT_EQ(std::string(100, 'x'), testsupport::ReadFile(m_runPath + "b"));
}

TEST_F(FileHandlerRealRunTest, HttpsDownloadTrustsTheNamedCa) {
    HttpTestServer::Options options;
    options.https = true;
    options.script = R"({"routes":{"/fw":{"body":"image"}}})";
    HttpTestServer server(options);
    std::string url = server.Url("/fw");
    std::string path = m_runPath + DOWNLOAD_FILE_NAME;

    EXPECT_EQ(ERROR_DOWNLOAD, m_handler.DownloadFile(url, path));
    m_handler.SetCaFile(server.CaFile());
    EXPECT_EQ(ERROR_NONE, m_handler.DownloadFile(url, path));
    EXPECT_EQ("image", testsupport::ReadFile(path));
}

}  // namespace
