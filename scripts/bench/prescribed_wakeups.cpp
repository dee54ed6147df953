// The baseline for the IO daemon's idle CPU: only the wakeups its loops are
// prescribed, with no work in between. Main loop: a 10 ms wait for a command,
// a 100 ms pause, a 50 ms pause. Request thread: 5 ms waits for a code, back
// to back. Button thread: a 100 ms poll. MQTT network thread: a 1 s select.
// The button event thread and the GLib loop sleep until something happens.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/select.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::condition_variable g_cond;

void WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_cond.wait_for(lock, timeout);
}

}  // namespace

int main() {
    std::thread request([] {
        for (;;) {
            WaitFor(std::chrono::milliseconds(5));
        }
    });
    std::thread button([] {
        for (;;) {
            usleep(100000);
        }
    });
    std::thread network([] {
        for (;;) {
            timeval timeout{1, 0};
            select(0, nullptr, nullptr, nullptr, &timeout);
        }
    });
    for (;;) {
        WaitFor(std::chrono::milliseconds(10));
        usleep(100000);
        usleep(50000);
    }
}
