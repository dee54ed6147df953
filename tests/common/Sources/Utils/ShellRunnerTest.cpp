#include "common/Sources/Utils/ShellRunner.h"

#include "tests/support/RecordingShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

namespace {

using testsupport::RecordingShell;

TEST(ShellRunnerTest, QuoteMakesOneSingleQuotedWord) {
    const struct {
        const char* word;
        const char* quoted;
    } kCases[] = {
        {"", "''"},
        {"/opt/run/", "'/opt/run/'"},
        {"it's", "'it'\\''s'"},
        {"''", "''\\'''\\'''"},
        {"a b;c|d&e", "'a b;c|d&e'"},
        {"$(reboot) `id` \"x\" \\n", "'$(reboot) `id` \"x\" \\n'"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.quoted, ShellRunner::Quote(c.word));
    }
}

TEST(ShellRunnerTest, StatusIsJudgedAsTheShellEnded) {
    const struct {
        const char* name;
        int status;
        bool endedNormally;
        bool succeeded;
    } kCases[] = {
        {"exit 0", RecordingShell::Exited(0), true, true},
        {"exit 1", RecordingShell::Exited(1), true, false},
        {"command not found", RecordingShell::Exited(127), true, false},
        {"killed", RecordingShell::Killed(SIGKILL), false, false},
        {"not started", -1, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.endedNormally, ShellRunner::EndedNormally(c.status));
        EXPECT_EQ(c.succeeded, ShellRunner::Succeeded(c.status));
    }
}

TEST(ShellRunnerTest, RealShellSeesAQuotedPathAsOneWord) {
    testsupport::TempDir dir;
    const std::string name = dir.File("a b;touch pwned 'q' $(touch pwned2)");
    const int status = ShellRunner::Run("cd " + ShellRunner::Quote(dir.Path()) + " && touch " +
                                        ShellRunner::Quote(name));
    EXPECT_TRUE(ShellRunner::Succeeded(status));
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("pwned2")));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.Path()),
                               std::filesystem::directory_iterator()));
}

TEST(ShellRunnerTest, RecorderTakesThePlaceOfTheShellUntilItGoes) {
    testsupport::TempDir dir;
    const std::string target = dir.File("made");
    {
        RecordingShell shell;
        shell.SetResponder([](const std::string&) { return RecordingShell::Exited(4); });
        EXPECT_EQ(RecordingShell::Exited(4),
                  ShellRunner::Run("touch " + ShellRunner::Quote(target)));
        EXPECT_EQ(std::vector<std::string>{"touch " + ShellRunner::Quote(target)}, shell.Lines());
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    EXPECT_TRUE(ShellRunner::Succeeded(ShellRunner::Run("touch " + ShellRunner::Quote(target))));
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(ShellRunner::Succeeded(ShellRunner::Run("exit 3")));
}

}  // namespace
