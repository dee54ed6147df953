// The floor an idle daemon is measured against: a process that does nothing
// but the daemon's prescribed wakeups. Each argument is one thread's pattern,
// a comma-separated cycle of waits in milliseconds, repeated forever; the
// first argument is the main thread's. "100" is a plain pause (nanosleep);
// "c10" is a timed wait on a condition variable that nobody signals, on the
// runtime's monotonic deadline, as a consumer waiting on an empty queue makes it.
// Runs until it is signalled.
//
//   idle_floor c10,100,50 5000 10000
#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Sources/Utils/Deadline.h"

namespace {

struct Wait {
    long ms;
    bool onCondition;
};

std::vector<Wait> ParsePattern(const std::string& text) {
    std::vector<Wait> waits;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const bool onCondition = !item.empty() && item[0] == 'c';
        const std::string number = onCondition ? item.substr(1) : item;
        char* end = nullptr;
        const long ms = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || ms <= 0) {
            std::fprintf(stderr, "idle_floor: bad wait '%s' in '%s'\n", item.c_str(),
                         text.c_str());
            std::exit(2);
        }
        waits.push_back(Wait{ms, onCondition});
    }
    return waits;
}

pthread_cond_t* MonotonicCondition() {
    static pthread_cond_t cond;
    static const int error = libX::utils::InitMonotonicCondition(&cond);
    if (error != 0) {
        std::fprintf(stderr, "idle_floor: no condition (%d)\n", error);
        std::exit(1);
    }
    return &cond;
}

void WaitOnCondition(long ms) {
    static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t* cond = MonotonicCondition();
    pthread_mutex_lock(&mutex);
    const struct timespec deadline =
        libX::utils::DeadlineFromNow(CLOCK_MONOTONIC, static_cast<unsigned int>(ms));
    while (pthread_cond_timedwait(cond, &mutex, &deadline) != ETIMEDOUT) {
    }
    pthread_mutex_unlock(&mutex);
}

[[noreturn]] void Run(const std::vector<Wait> waits) {
    for (;;) {
        for (const Wait& wait : waits) {
            if (wait.onCondition) {
                WaitOnCondition(wait.ms);
                continue;
            }
            struct timespec pause;
            pause.tv_sec = wait.ms / 1000;
            pause.tv_nsec = (wait.ms % 1000) * 1000000L;
            nanosleep(&pause, nullptr);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: idle_floor MAIN_PATTERN [THREAD_PATTERN...]\n");
        return 2;
    }
    std::vector<std::vector<Wait>> patterns;
    for (int i = 1; i < argc; ++i) {
        patterns.push_back(ParsePattern(argv[i]));
    }
    for (std::size_t i = 1; i < patterns.size(); ++i) {
        std::thread(Run, patterns[i]).detach();
    }
    Run(patterns[0]);
}
