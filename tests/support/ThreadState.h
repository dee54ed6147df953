#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// Kernel id of the calling thread.
pid_t CurrentTid();

// True when the thread `tid` of this process sleeps in the kernel (state
// "S"); false also when it has ended.
bool IsBlocked(pid_t tid);

// Waits until the thread `tid` of this process sleeps in the kernel (state
// "S": blocked on a lock, condition or sleep), or `deadline` passes. Lets a
// test hold back the next step until a thread is really waiting.
bool WaitUntilBlocked(pid_t tid, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// A latch that threads wait on until the test opens it.
class Gate {
public:
    void Open();
    void Wait();
    // False when not opened within `deadline`.
    bool WaitFor(std::chrono::milliseconds deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_open = false;
};

}  // namespace testsupport
