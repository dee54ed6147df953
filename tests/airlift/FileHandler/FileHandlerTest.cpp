#include "airlift/FileHandler/FileHandler.h"

#include "airlift/OtaDefine.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "tests/support/Firmware.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::LogCapture;
using testsupport::RecordingShell;

const char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST(FileHandlerTest, IsValidComparesTheLowerCaseMd5Exactly) {
    testsupport::TempDir dir;
    const std::string block = testsupport::IncompressibleBytes(16384);
    const std::string longer = testsupport::IncompressibleBytes(16385, 7);
    testsupport::WriteFile(dir.File("block"), block);
    testsupport::WriteFile(dir.File("longer"), longer);
    testsupport::WriteFile(dir.File("empty"), "");
    const struct {
        const char* name;
        std::string path;
        std::string checksum;
        int expected;
    } kCases[] = {
        {"one whole block", dir.File("block"), testsupport::Md5Hex(block), ERROR_NONE},
        {"a block and one byte", dir.File("longer"), testsupport::Md5Hex(longer), ERROR_NONE},
        {"upper-case digest", dir.File("block"), Upper(testsupport::Md5Hex(block)), ERROR_CHECKSUM},
        {"other file's digest", dir.File("block"), testsupport::Md5Hex(longer), ERROR_CHECKSUM},
        {"digest with a blank", dir.File("block"), testsupport::Md5Hex(block) + " ",
         ERROR_CHECKSUM},
        {"empty expected text", dir.File("block"), "", ERROR_CHECKSUM},
        {"empty file", dir.File("empty"), kEmptyMd5, ERROR_NONE},
        {"missing file reads as empty", dir.File("absent"), kEmptyMd5, ERROR_NONE},
        {"missing file", dir.File("absent"), testsupport::Md5Hex(block), ERROR_CHECKSUM},
    };
    for (auto c : kCases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(c.expected, FileHandler::IsValid(c.path, c.checksum));
        if (c.expected == ERROR_NONE) {
            EXPECT_TRUE(
                log.Has("[INFO]", "Checksum value of file = " + c.checksum + " - File complete "));
        } else {
            EXPECT_EQ(1u, log.Find("[EROR]", "Wrong Checksum !! Checksum value of file = ").size());
        }
    }
}

class FileHandlerTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cases sign with the development keys; a build that compiles in
        // other keys cannot be checked this way.
        if (testsupport::ReadFile(AIRLIFT_OS_PUBLIC_KEY_FILE) != testsupport::TestPublicKey("os") ||
            testsupport::ReadFile(AIRLIFT_APP_PUBLIC_KEY_FILE) !=
                testsupport::TestPublicKey("app")) {
            GTEST_SKIP() << "built with other public keys";
        }
    }

    std::string Signed(const std::string& key) {
        const std::string path = m_dir.File(key);
        testsupport::WriteFile(path,
                               testsupport::SignFirmware(testsupport::IncompressibleBytes(5000),
                                                         testsupport::TestPrivateKey(key)));
        return path;
    }

    testsupport::TempDir m_dir;
};

TEST_F(FileHandlerTypeTest, TypeIsTheBuiltInKeyThatVerifiesTheFile) {
    testsupport::WriteFile(m_dir.File("unsigned"), testsupport::IncompressibleBytes(5000));
    const struct {
        const char* name;
        std::string path;
        int expected;
        const char* level;
        const char* line;
    } kCases[] = {
        {"OS image", Signed("os"), FW_OS, "[INFO]", "Verify signature success: FW_OS"},
        {"application package", Signed("app"), FW_APP, "[INFO]",
         "Verify signature success: FW_APP"},
        {"other key", Signed("stranger"), FW_INVALID, "[EROR]",
         "Verify signature failed: FW_INVALID"},
        {"unsigned", m_dir.File("unsigned"), FW_INVALID, "[EROR]",
         "Verify signature failed: FW_INVALID"},
        {"missing", m_dir.File("absent"), FW_INVALID, "[EROR]",
         "Verify signature failed: FW_INVALID"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(c.expected, FileHandler::isType(c.path));
        EXPECT_TRUE(log.Has(c.level, c.line));
    }
}

TEST_F(FileHandlerTypeTest, OsKeyIsTriedFirst) {
    const std::string app = Signed("app");
    const std::string os = Signed("os");
    {
        LogCapture log;
        ASSERT_EQ(FW_APP, FileHandler::isType(app));
        // The OS key ran to a mismatch before the application key matched.
        EXPECT_EQ((std::vector<std::string>{"Authentic: 0; RSA Verification Result: 1",
                                            "Authentic: 1; RSA Verification Result: 1"}),
                  [&] {
                      std::vector<std::string> outcomes;
                      for (const auto& line : log.Find("[DBUG]", "Authentic: ")) {
                          outcomes.push_back(line.substr(line.find("Authentic: ")));
                      }
                      return outcomes;
                  }());
    }
    {
        LogCapture log;
        ASSERT_EQ(FW_OS, FileHandler::isType(os));
        EXPECT_EQ(1u, log.Find("[CRIT]", "Done verify RSA").size());
    }
}

class FileHandlerShellTest : public ::testing::Test {
protected:
    void SetUp() override { libX::utils::HardwareInfo::SetRunPath("/opt/run/"); }
    void TearDown() override { libX::utils::HardwareInfo::SetRunPath(""); }

    testsupport::TempDir m_dir;
    RecordingShell m_shell;
    FileHandler m_handler;
};

TEST_F(FileHandlerShellTest, ExtractRenamesCutsUnpacksAndJudgesTheStatus) {
    const struct {
        const char* name;
        int status;
        bool expected;
        bool removed;
    } kCases[] = {
        {"tar succeeded", RecordingShell::Exited(0), true, true},
        {"tar failed", RecordingShell::Exited(2), false, true},
        {"shell killed", RecordingShell::Killed(SIGKILL), false, false},
        {"shell not started", -1, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string file = m_dir.File("fw");
        testsupport::WriteFile(file, "firmware");
        std::string suffix = ".tar.gz";
        const std::string archive = file + suffix;
        m_shell.Clear();
        m_shell.SetResponder([&](const std::string& line) {
            return line.compare(0, 8, "truncate") == 0 ? c.status : 0;
        });
        LogCapture log;

        EXPECT_EQ(c.expected, m_handler.Extract(file, suffix));

        EXPECT_TRUE(std::filesystem::exists(archive));
        EXPECT_FALSE(std::filesystem::exists(file));
        const std::string line =
            "truncate -s -256 '" + archive + "';tar xvzf '" + archive + "' -C '/opt/run/';";
        std::vector<std::string> expected = {line};
        if (c.removed) {
            expected.push_back("rm -rf '" + archive + "'");
        }
        EXPECT_EQ(expected, m_shell.Lines());
        EXPECT_TRUE(log.Has("[INFO]", line));
        EXPECT_EQ(c.expected, log.Has("[INFO]", "File extract successfully!"));
        EXPECT_EQ(c.expected, log.Has("[DBUG]", "Remove .tar.gz file"));
        std::filesystem::remove(archive);
    }
}

TEST_F(FileHandlerShellTest, ExecutedFileRunsTheScriptAndCleansUpAfterItFails) {
    const struct {
        const char* name;
        int status;
        bool expected;
        bool cleaned;
    } kCases[] = {
        {"script succeeded", RecordingShell::Exited(0), true, false},
        {"script failed", RecordingShell::Exited(1), false, true},
        {"script killed, sh reports it", RecordingShell::Exited(128 + SIGKILL), false, true},
        {"shell killed", RecordingShell::Killed(SIGTERM), false, false},
        {"shell not started", -1, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // An earlier Extract names the archive that a failing script removes.
        std::string file = m_dir.File("fw");
        std::string suffix = ".tar.gz";
        m_shell.SetResponder([](const std::string&) { return 0; });
        m_handler.Extract(file, suffix);
        m_shell.Clear();
        m_shell.SetResponder([&](const std::string& line) {
            return line.compare(0, 5, "chmod") == 0 ? c.status : 0;
        });
        LogCapture log;

        std::string dir = "/opt/run/update";
        std::string script = "script_update.sh";
        EXPECT_EQ(c.expected, m_handler.ExecutedFile(dir, script));

        EXPECT_EQ("/opt/run/update/", dir);
        const std::string line =
            "chmod -R 755 '/opt/run/update/';sh '/opt/run/update/script_update.sh';";
        std::vector<std::string> expected = {line};
        if (c.cleaned) {
            expected.push_back("rm -rf '/opt/run/update/'");
            expected.push_back("rm -rf '" + file + suffix + "'");
        }
        EXPECT_EQ(expected, m_shell.Lines());
        EXPECT_TRUE(log.Has("[INFO]", line));
        EXPECT_EQ(c.expected, log.Has("[INFO]", "File executed successfully!"));
    }
}

TEST_F(FileHandlerShellTest, FailingScriptWithoutEarlierExtractRemovesOnlyTheDirectory) {
    m_shell.SetResponder([](const std::string&) { return RecordingShell::Exited(1); });
    std::string dir = "/opt/run/update/";
    std::string script = "script_update.sh";
    EXPECT_FALSE(m_handler.ExecutedFile(dir, script));
    EXPECT_EQ((std::vector<std::string>{
                  "chmod -R 755 '/opt/run/update/';sh '/opt/run/update/script_update.sh';",
                  "rm -rf '/opt/run/update/'"}),
              m_shell.Lines());
}

TEST_F(FileHandlerShellTest, PathsReachTheShellAsOneQuotedWord) {
    libX::utils::HardwareInfo::SetRunPath("/opt/it's run/");
    std::string file = m_dir.File("fw 'v2'; rm -rf $(x)");
    testsupport::WriteFile(file, "firmware");
    std::string suffix = ".tar.gz";
    ASSERT_TRUE(m_handler.Extract(file, suffix));

    const std::string quoted = "'" + m_dir.File("fw '\\''v2'\\''; rm -rf $(x).tar.gz") + "'";
    EXPECT_EQ((std::vector<std::string>{"truncate -s -256 " + quoted + ";tar xvzf " + quoted +
                                            " -C '/opt/it'\\''s run/';",
                                        "rm -rf " + quoted}),
              m_shell.Lines());

    m_shell.Clear();
    std::string dir = "/opt/it's run/up date";
    std::string script = "script's.sh";
    m_handler.ExecutedFile(dir, script);
    EXPECT_EQ(std::vector<std::string>{"chmod -R 755 '/opt/it'\\''s run/up date/';"
                                       "sh '/opt/it'\\''s run/up date/script'\\''s.sh';"},
              m_shell.Lines());
}

}  // namespace
