#include "tests/support/ChildProcess.h"

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& output) {
    Stop();
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const char* out = output.empty() ? "/dev/null" : output.c_str();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(126);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int fd = open(out, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || fd < 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    m_pid = pid;
    return true;
}

int ChildProcess::Run(const std::vector<std::string>& argv, const std::string& output,
                      std::chrono::milliseconds deadline) {
    ChildProcess child;
    if (!child.Start(argv, output)) {
        return -1;
    }
    if (!WaitFor([&child] { return !child.Running(); }, deadline)) {
        child.Signal(SIGKILL);
        child.Stop();
        return -1;
    }
    const int status = child.LastStatus();
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::Running() {
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid || r < 0) {
        m_status = r == m_pid ? status : -1;
        m_pid = -1;
        return false;
    }
    return true;
}

bool ChildProcess::Signal(int signal) const { return m_pid > 0 && kill(m_pid, signal) == 0; }

void ChildProcess::Stop(std::chrono::milliseconds deadline) {
    if (!Running()) {
        return;
    }
    kill(m_pid, SIGTERM);
    if (!WaitFor([this] { return !Running(); }, deadline)) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_status = status;
        m_pid = -1;
    }
}

}  // namespace testsupport
