#include "common/Sources/Utils/ShellRunner.h"

#include <sys/wait.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex& RunnerLock() {
    static std::mutex lock;
    return lock;
}

ShellRunner::Function& InstalledRunner() {
    static ShellRunner::Function runner;
    return runner;
}

}  // namespace

int ShellRunner::Run(const std::string& line) {
    Function runner;
    {
        std::lock_guard<std::mutex> guard(RunnerLock());
        runner = InstalledRunner();
    }
    if (runner) {
        return runner(line);
    }
    return std::system(line.c_str());
}

void ShellRunner::SetRunner(Function runner) {
    std::lock_guard<std::mutex> guard(RunnerLock());
    InstalledRunner() = std::move(runner);
}

std::string ShellRunner::Quote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += "'";
    return quoted;
}

bool ShellRunner::EndedNormally(int status) { return status != -1 && WIFEXITED(status); }

bool ShellRunner::Succeeded(int status) {
    return EndedNormally(status) && WEXITSTATUS(status) == 0;
}
