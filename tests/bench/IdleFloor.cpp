// The floor an idle daemon is measured against: a process that does nothing
// but the daemon's prescribed wakeups. Each argument is one thread's pattern,
// a comma-separated list of pauses in milliseconds slept in turn, forever;
// the first argument is the main thread's. Runs until it is signalled.
//
//   idle_floor 10,100,50 1000 10000
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<long> ParsePattern(const std::string& text) {
    std::vector<long> pauses;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const long ms = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || ms <= 0) {
            std::fprintf(stderr, "idle_floor: bad pause '%s' in '%s'\n", item.c_str(),
                         text.c_str());
            std::exit(2);
        }
        pauses.push_back(ms);
    }
    return pauses;
}

[[noreturn]] void Run(const std::vector<long> pauses) {
    for (;;) {
        for (long ms : pauses) {
            struct timespec pause;
            pause.tv_sec = ms / 1000;
            pause.tv_nsec = (ms % 1000) * 1000000L;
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
    std::vector<std::vector<long>> patterns;
    for (int i = 1; i < argc; ++i) {
        patterns.push_back(ParsePattern(argv[i]));
    }
    for (std::size_t i = 1; i < patterns.size(); ++i) {
        std::thread(Run, patterns[i]).detach();
    }
    Run(patterns[0]);
}
