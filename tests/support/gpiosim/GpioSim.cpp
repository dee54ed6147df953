#include "tests/support/gpiosim/GpioSim.h"

#include "tests/support/gpiosim/GpioSimServer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gpiod.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

constexpr unsigned int kLines = 32;
constexpr int kChips = 2;
constexpr int kCalls = 5;
const char* const kChipNames[kChips] = {"gpiochip0", "gpiochip1"};

enum class Mode { None, Output, Events };

// What the "kernel" knows of one line, whichever handle holds it.
struct LineState {
    int value = 0;
    Mode mode = Mode::None;
    std::string consumer;
    const gpiod_line* owner = nullptr;
    std::deque<gpiod_line_event> events;
    std::vector<gpiosim::Sample> history;
    std::atomic<int> waiters{0};  // threads blocked in an event wait on the line
};

struct Failure {
    int remaining = 0;
    int count = 0;
};

struct Sim {
    std::mutex mutex;
    std::condition_variable changed;
    LineState lines[kChips][kLines];
    Failure failures[kCalls][kChips];
    int logFd = -1;
};

// Never destroyed: threads of the process may still call in during exit.
Sim& TheSim() {
    static Sim* sim = new Sim;
    return *sim;
}

int ChipIndex(const std::string& name) {
    for (int i = 0; i < kChips; ++i) {
        if (name == kChipNames[i]) {
            return i;
        }
    }
    return -1;
}

long long Nanoseconds(clockid_t clock) {
    struct timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Caller holds the sim's mutex.
bool Failing(Sim& sim, gpiosim::Call call, int chip) {
    Failure& failure = sim.failures[static_cast<int>(call)][chip];
    if (failure.remaining == 0) {
        return false;
    }
    if (failure.remaining > 0) {
        --failure.remaining;
    }
    ++failure.count;
    return true;
}

// Caller holds the sim's mutex.
void Record(Sim& sim, int chip, unsigned int line, int value) {
    LineState& state = sim.lines[chip][line];
    state.value = value;
    const gpiosim::Sample sample = {Nanoseconds(CLOCK_MONOTONIC), Nanoseconds(CLOCK_REALTIME),
                                    value};
    state.history.push_back(sample);
    if (sim.logFd >= 0) {
        char text[96];
        const int n = std::snprintf(text, sizeof(text), "%lld %s %u %d\n", sample.realtimeNs,
                                    kChipNames[chip], line, value);
        // A short log only costs the test a line; the level is already set.
        const ssize_t written = write(sim.logFd, text, static_cast<size_t>(n));
        static_cast<void>(written);
    }
    sim.changed.notify_all();
}

// Answers -1 with errno `error`, as libgpiod reports a failure.
int Refuse(int error) {
    errno = error;
    return -1;
}

// True (errno set to `error`) when a failure switch takes this call.
bool SwitchedToFail(gpiosim::Call call, int chip, int error) {
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    if (!Failing(sim, call, chip)) {
        return false;
    }
    errno = error;
    return true;
}

void DrainFd(int fd) {
    uint64_t count = 0;
    while (read(fd, &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count))) {
    }
}

void WakeFd(int fd) {
    const uint64_t one = 1;
    const ssize_t written = write(fd, &one, sizeof(one));
    static_cast<void>(written);
}

void ParseFailures(const char* list) {
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::istringstream fields(item);
        std::string name, chip, times;
        std::getline(fields, name, ':');
        std::getline(fields, chip, ':');
        std::getline(fields, times, ':');
        gpiosim::Call call;
        if (!gpiosim::ParseCall(name, &call)) {
            std::fprintf(stderr, "gpiosim: unknown call \"%s\" in GPIOSIM_FAIL\n", name.c_str());
            continue;
        }
        gpiosim::SetFailure(call, chip,
                            times.empty() ? gpiosim::kAlways : std::atoi(times.c_str()));
    }
}

void Marker() {}

// The whole point of the simulator is lost when the process resolves the
// libgpiod calls elsewhere (the real library listed first): refuse to run.
void CheckInterposition() {
    Dl_info self;
    Dl_info found;
    void* symbol = dlsym(RTLD_DEFAULT, "gpiod_chip_open_by_name");
    if (dladdr(reinterpret_cast<void*>(&Marker), &self) == 0 || symbol == nullptr ||
        dladdr(symbol, &found) == 0 || self.dli_fbase != found.dli_fbase) {
        std::fprintf(stderr,
                     "gpiosim: the libgpiod calls do not resolve to the simulator; link it "
                     "before (or instead of) libgpiod, or load it with LD_PRELOAD\n");
        std::abort();
    }
}

// The daemon's shell commands inherit its environment: without this, every
// child would load a simulator of its own and take over the socket.
void KeepFromChildren() {
    unsetenv("GPIOSIM_SOCKET");
    unsetenv("GPIOSIM_LOG");
    unsetenv("GPIOSIM_FAIL");
    const char* preload = std::getenv("LD_PRELOAD");
    Dl_info self;
    if (preload == nullptr || dladdr(reinterpret_cast<void*>(&Marker), &self) == 0) {
        return;
    }
    std::string list(preload);
    std::replace(list.begin(), list.end(), ':', ' ');  // both separators are allowed
    std::string kept;
    std::string entry;
    std::istringstream entries(list);
    while (entries >> entry) {
        if (entry != self.dli_fname) {
            kept += (kept.empty() ? "" : " ") + entry;
        }
    }
    setenv("LD_PRELOAD", kept.c_str(), 1);
}

// Runs before main, while the process has one thread.
__attribute__((constructor)) void LoadSimulator() {
    CheckInterposition();
    if (const char* log = std::getenv("GPIOSIM_LOG")) {
        TheSim().logFd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (const char* fail = std::getenv("GPIOSIM_FAIL")) {
        ParseFailures(fail);
    }
    if (const char* socketPath = std::getenv("GPIOSIM_SOCKET")) {
        gpiosim::StartServer(socketPath);
    }
    KeepFromChildren();
}

}  // namespace

// The handles the daemon holds. A line handle keeps one eventfd for its whole
// life so a reader blocked on it can always be woken.
struct gpiod_line {
    gpiod_chip* chip;
    unsigned int offset;
    int eventFd;
};

struct gpiod_chip {
    int index;
    std::unique_ptr<gpiod_line> lines[kLines];
};

namespace {

LineState& StateOf(Sim& sim, const gpiod_line* line) {
    return sim.lines[line->chip->index][line->offset];
}

bool Owns(Sim& sim, const gpiod_line* line, Mode mode) {
    const LineState& state = StateOf(sim, line);
    return state.owner == line && state.mode == mode;
}

int Request(gpiod_line* line, const char* consumer, Mode mode, int value) {
    if (line == nullptr) {
        return Refuse(EINVAL);
    }
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    if (Failing(sim, gpiosim::Call::Request, line->chip->index)) {
        return Refuse(EIO);
    }
    LineState& state = StateOf(sim, line);
    if (state.owner != nullptr) {
        return Refuse(EBUSY);
    }
    state.owner = line;
    state.mode = mode;
    state.consumer = consumer != nullptr ? consumer : "";
    state.events.clear();
    DrainFd(line->eventFd);
    if (mode == Mode::Output) {
        Record(sim, line->chip->index, line->offset, value != 0 ? 1 : 0);
    }
    return 0;
}

// Counts a thread as waiting on a line for as long as it is in scope, also
// when the thread is cancelled in the wait.
class WaitingMark {
public:
    WaitingMark(Sim& sim, LineState& state) : m_state(state) {
        std::lock_guard<std::mutex> guard(sim.mutex);
        ++m_state.waiters;
        sim.changed.notify_all();
    }
    // Runs also while a cancelled thread unwinds: no lock taken here.
    ~WaitingMark() { --m_state.waiters; }
    WaitingMark(const WaitingMark&) = delete;
    WaitingMark& operator=(const WaitingMark&) = delete;

private:
    LineState& m_state;
};

// 1: an event is queued; 0: none before `deadlineNs` (monotonic; negative:
// no deadline); -1: the line is not (or no longer) requested for events.
int AwaitEvent(gpiod_line* line, long long deadlineNs) {
    Sim& sim = TheSim();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(sim.mutex);
            if (!Owns(sim, line, Mode::Events)) {
                return Refuse(EPERM);
            }
            if (!StateOf(sim, line).events.empty()) {
                return 1;
            }
        }
        int timeoutMs = -1;
        if (deadlineNs >= 0) {
            const long long left = deadlineNs - Nanoseconds(CLOCK_MONOTONIC);
            if (left <= 0) {
                return 0;
            }
            timeoutMs = static_cast<int>((left + 999999) / 1000000);
        }
        // No lock is held here: this is where a waiting thread gets cancelled.
        struct pollfd pfd = {line->eventFd, POLLIN, 0};
        int ready = 0;
        {
            const WaitingMark mark(sim, StateOf(sim, line));
            ready = poll(&pfd, 1, timeoutMs);
        }
        if (ready < 0 && errno != EINTR) {
            return -1;
        }
    }
}

}  // namespace

extern "C" {

struct gpiod_chip* gpiod_chip_open_by_name(const char* name) {
    const int index = name != nullptr ? ChipIndex(name) : -1;
    if (index < 0) {
        errno = ENOENT;
        return nullptr;
    }
    if (SwitchedToFail(gpiosim::Call::Open, index, ENOENT)) {
        return nullptr;
    }
    gpiod_chip* chip = new gpiod_chip();
    chip->index = index;
    return chip;
}

void gpiod_chip_close(struct gpiod_chip* chip) {
    if (chip == nullptr) {
        return;
    }
    for (std::unique_ptr<gpiod_line>& line : chip->lines) {
        if (line) {
            gpiod_line_release(line.get());
            close(line->eventFd);
        }
    }
    delete chip;
}

struct gpiod_line* gpiod_chip_get_line(struct gpiod_chip* chip, unsigned int offset) {
    if (chip == nullptr || offset >= kLines) {
        errno = EINVAL;
        return nullptr;
    }
    if (SwitchedToFail(gpiosim::Call::GetLine, chip->index, EINVAL)) {
        return nullptr;
    }
    std::unique_ptr<gpiod_line>& line = chip->lines[offset];
    if (!line) {
        const int fd = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        line.reset(new gpiod_line{chip, offset, fd});
    }
    return line.get();
}

int gpiod_line_request_output(struct gpiod_line* line, const char* consumer, int default_val) {
    return Request(line, consumer, Mode::Output, default_val);
}

int gpiod_line_request_both_edges_events(struct gpiod_line* line, const char* consumer) {
    return Request(line, consumer, Mode::Events, 0);
}

void gpiod_line_release(struct gpiod_line* line) {
    if (line == nullptr) {
        return;
    }
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    LineState& state = StateOf(sim, line);
    if (state.owner != line) {
        return;
    }
    state.owner = nullptr;
    state.mode = Mode::None;
    state.consumer.clear();
    state.events.clear();
    // A reader still waiting on the line finds it released and returns.
    WakeFd(line->eventFd);
}

int gpiod_line_set_value(struct gpiod_line* line, int value) {
    if (line == nullptr) {
        return Refuse(EINVAL);
    }
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    if (!Owns(sim, line, Mode::Output)) {
        return Refuse(EPERM);
    }
    Record(sim, line->chip->index, line->offset, value != 0 ? 1 : 0);
    return 0;
}

int gpiod_line_get_value(struct gpiod_line* line) {
    if (line == nullptr) {
        return Refuse(EINVAL);
    }
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    if (Failing(sim, gpiosim::Call::GetValue, line->chip->index)) {
        return Refuse(EIO);
    }
    const LineState& state = StateOf(sim, line);
    if (state.owner != line) {
        return Refuse(EPERM);
    }
    return state.value;
}

int gpiod_line_event_wait(struct gpiod_line* line, const struct timespec* timeout) {
    if (line == nullptr) {
        return Refuse(EINVAL);
    }
    if (SwitchedToFail(gpiosim::Call::EventWait, line->chip->index, EIO)) {
        return -1;
    }
    long long deadline = -1;
    if (timeout != nullptr) {
        deadline = Nanoseconds(CLOCK_MONOTONIC) +
                   static_cast<long long>(timeout->tv_sec) * 1000000000LL + timeout->tv_nsec;
    }
    return AwaitEvent(line, deadline);
}

int gpiod_line_event_read(struct gpiod_line* line, struct gpiod_line_event* event) {
    if (line == nullptr || event == nullptr) {
        return Refuse(EINVAL);
    }
    if (SwitchedToFail(gpiosim::Call::EventWait, line->chip->index, EIO)) {
        return -1;
    }
    Sim& sim = TheSim();
    for (;;) {
        if (AwaitEvent(line, -1) < 0) {
            return -1;
        }
        std::lock_guard<std::mutex> guard(sim.mutex);
        LineState& state = StateOf(sim, line);
        if (state.owner == line && !state.events.empty()) {
            *event = state.events.front();
            state.events.pop_front();
            uint64_t one = 0;
            const ssize_t got = read(line->eventFd, &one, sizeof(one));
            static_cast<void>(got);
            return 0;
        }
    }
}

int gpiod_line_event_get_fd(struct gpiod_line* line) {
    if (line == nullptr) {
        return Refuse(EINVAL);
    }
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    if (!Owns(sim, line, Mode::Events)) {
        return Refuse(EPERM);
    }
    return line->eventFd;
}

}  // extern "C"

namespace gpiosim {

namespace {

// Runs `body` on the line's state under the sim's lock; false for an unknown line.
template <typename Body>
bool WithLine(const std::string& chip, unsigned int line, Body body) {
    const int index = ChipIndex(chip);
    if (index < 0 || line >= kLines) {
        return false;
    }
    Sim& sim = TheSim();
    std::unique_lock<std::mutex> lock(sim.mutex);
    body(sim, index, lock);
    return true;
}

template <typename Predicate>
bool WaitOnLine(const std::string& chip, unsigned int line, std::chrono::milliseconds deadline,
                Predicate done) {
    bool reached = false;
    WithLine(chip, line, [&](Sim& sim, int index, std::unique_lock<std::mutex>& lock) {
        const LineState& state = sim.lines[index][line];
        reached = sim.changed.wait_for(lock, deadline, [&] { return done(state); });
    });
    return reached;
}

}  // namespace

bool SetInput(const std::string& chip, unsigned int line, int value) {
    return WithLine(chip, line, [&](Sim& sim, int index, std::unique_lock<std::mutex>&) {
        Record(sim, index, line, value != 0 ? 1 : 0);
        LineState& state = sim.lines[index][line];
        if (state.mode == Mode::Events) {
            gpiod_line_event event;
            clock_gettime(CLOCK_MONOTONIC, &event.ts);
            event.event_type =
                value != 0 ? GPIOD_LINE_EVENT_RISING_EDGE : GPIOD_LINE_EVENT_FALLING_EDGE;
            state.events.push_back(event);
            WakeFd(state.owner->eventFd);
        }
    });
}

int Value(const std::string& chip, unsigned int line) {
    int value = -1;
    WithLine(chip, line, [&](Sim& sim, int index, std::unique_lock<std::mutex>&) {
        value = sim.lines[index][line].value;
    });
    return value;
}

std::vector<Sample> History(const std::string& chip, unsigned int line) {
    std::vector<Sample> history;
    WithLine(chip, line, [&](Sim& sim, int index, std::unique_lock<std::mutex>&) {
        history = sim.lines[index][line].history;
    });
    return history;
}

bool WaitFor(const std::string& chip, unsigned int line, int value,
             std::chrono::milliseconds deadline) {
    return WaitOnLine(chip, line, deadline,
                      [value](const LineState& state) { return state.value == value; });
}

bool WaitForHistory(const std::string& chip, unsigned int line, std::size_t count,
                    std::chrono::milliseconds deadline) {
    return WaitOnLine(chip, line, deadline,
                      [count](const LineState& state) { return state.history.size() >= count; });
}

bool WaitUntilWaiting(const std::string& chip, unsigned int line,
                      std::chrono::milliseconds deadline) {
    return WaitOnLine(chip, line, deadline,
                      [](const LineState& state) { return state.waiters > 0; });
}

bool Requested(const std::string& chip, unsigned int line) {
    bool requested = false;
    WithLine(chip, line, [&](Sim& sim, int index, std::unique_lock<std::mutex>&) {
        requested = sim.lines[index][line].owner != nullptr;
    });
    return requested;
}

std::string Consumer(const std::string& chip, unsigned int line) {
    std::string consumer;
    WithLine(chip, line, [&](Sim& sim, int index, std::unique_lock<std::mutex>&) {
        consumer = sim.lines[index][line].consumer;
    });
    return consumer;
}

void SetFailure(Call call, const std::string& chip, int times) {
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    for (int i = 0; i < kChips; ++i) {
        if (chip.empty() || chip == "*" || chip == kChipNames[i]) {
            sim.failures[static_cast<int>(call)][i].remaining = times;
        }
    }
}

int FailureCount(Call call, const std::string& chip) {
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    int count = 0;
    for (int i = 0; i < kChips; ++i) {
        if (chip.empty() || chip == "*" || chip == kChipNames[i]) {
            count += sim.failures[static_cast<int>(call)][i].count;
        }
    }
    return count;
}

void Reset() {
    Sim& sim = TheSim();
    std::lock_guard<std::mutex> guard(sim.mutex);
    for (auto& chip : sim.lines) {
        for (LineState& state : chip) {
            state.value = 0;
            state.history.clear();
            state.events.clear();
            if (state.owner != nullptr) {
                DrainFd(state.owner->eventFd);
            }
        }
    }
    for (auto& call : sim.failures) {
        for (Failure& failure : call) {
            failure = Failure();
        }
    }
}

}  // namespace gpiosim
