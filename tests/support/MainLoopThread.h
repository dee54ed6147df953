#pragma once

#include <thread>

typedef struct _GMainLoop GMainLoop;

namespace testsupport {

// Runs the process's default GLib main context on a thread of its own, as the
// daemon's D-Bus thread does, and stops and joins it when the object goes
// away. The constructor returns once the loop runs. Main thread only; at most
// one at a time, and not in a process where something else runs that context.
class MainLoopThread {
public:
    MainLoopThread();
    ~MainLoopThread();
    MainLoopThread(const MainLoopThread&) = delete;
    MainLoopThread& operator=(const MainLoopThread&) = delete;

private:
    GMainLoop* m_loop;
    std::thread m_thread;
};

}  // namespace testsupport
