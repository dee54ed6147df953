#include "tests/support/ThreadState.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

namespace {
// Third field of /proc/self/task/<tid>/stat; the name before it is in
// parentheses and may itself hold blanks.
char ThreadState(pid_t tid) {
    const std::string stat = ReadFile("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string::size_type close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) {
        return '?';
    }
    return stat[close + 2];
}
}  // namespace

bool IsBlocked(pid_t tid) { return ThreadState(tid) == 'S'; }

bool WaitUntilBlocked(pid_t tid, std::chrono::milliseconds deadline) {
    return WaitFor([tid] { return IsBlocked(tid); }, deadline);
}

void Gate::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_cond.notify_all();
}

void Gate::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_open; });
}

bool Gate::WaitFor(std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, deadline, [this] { return m_open; });
}

}  // namespace testsupport
