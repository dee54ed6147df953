#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// One program started by a test and stopped by its PID (SIGTERM, then SIGKILL
// after a deadline) when the object goes away, even when the test fails. The
// child is killed by the kernel when the thread that started it ends, so a
// test process that dies leaves nothing behind: start it from the test's own
// thread (or a thread that outlives it).
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `argv` ([0] is the path of the binary) with standard output and
    // error appended to `output` (empty: /dev/null). False when it cannot fork.
    bool Start(const std::vector<std::string>& argv, const std::string& output = "");
    // Starts `argv` as Start does and waits for its end; its exit code, or -1
    // when it could not start, ended by a signal or was still running at
    // `deadline` (then it is killed).
    static int Run(const std::vector<std::string>& argv, const std::string& output,
                   std::chrono::milliseconds deadline);
    // Stops it and reaps it; does nothing when it is not running.
    void Stop(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Sends `signal`; false when it is not running.
    bool Signal(int signal) const;
    // Whether it still runs (reaps it when it has ended).
    bool Running();
    pid_t Pid() const { return m_pid; }
    // Raw wait status of the last run that ended, -1 while none has.
    int LastStatus() const { return m_status; }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

}  // namespace testsupport
