#pragma once

#include <chrono>
#include <string>
#include <vector>

// A user-space stand-in for libgpiod 1.6 (this machine has no GPIO). The
// shared library `gpiosim` defines the libgpiod calls the IO manager daemon
// makes, with the C signatures of <gpiod.h>, over simulated chips:
//
//   "gpiochip0" and "gpiochip1", lines 0..31 each, every line starting at 0,
//   unrequested.
//
// libgpiod calls provided: gpiod_chip_open_by_name, gpiod_chip_close,
// gpiod_chip_get_line, gpiod_line_request_output,
// gpiod_line_request_both_edges_events, gpiod_line_release,
// gpiod_line_set_value, gpiod_line_get_value, gpiod_line_event_wait,
// gpiod_line_event_read, gpiod_line_event_get_fd. They fail as libgpiod does:
// -1 or null with errno (ENOENT for an unknown chip, EINVAL for an offset out
// of range, EBUSY when the line is already requested through any handle,
// EPERM for a value or event call on a line not requested for it).
//
// Linking: a test executable links `gpiosim` and not the real libgpiod (the
// product target links libgpiod, frontpanel_core only sees its header). A
// whole-daemon run loads it into the unchanged binary with
// LD_PRELOAD=<path of libgpiosim.so>, which puts its definitions first. At
// load the library aborts with a message when the process would call another
// definition of gpiod_chip_open_by_name than its own.
//
// Every write and every injected input is kept in the line's history, also
// one that repeats the value, so a test sees exactly what was written.
//
// Events: a line requested for both edges gets one event per SetInput call
// (rising for 1, falling for 0), also when the value does not change, as a
// bouncing contact does. Events queue up until gpiod_line_event_read takes
// them; the fd of gpiod_line_event_get_fd is readable (poll) while any is
// queued. gpiod_line_event_read blocks until one arrives, is a thread
// cancellation point while it waits and holds no lock then.
//
// Environment, read once when the library is loaded:
//   GPIOSIM_SOCKET=path  serve the commands of GpioSimClient.h on a Unix
//                        stream socket at `path` (replaced if it exists)
//   GPIOSIM_LOG=path     append one line per write or injected input:
//                        "<CLOCK_REALTIME ns> <chip> <line> <value>"
//   GPIOSIM_FAIL=list    failure switches, comma-separated
//                        "<call>[:<chip>[:<times>]]", e.g.
//                        "open:gpiochip1,wait:gpiochip1:2"; call names as in
//                        CallName below, chip "*" or absent for every chip,
//                        times absent for always.
// The library then removes these variables and itself from LD_PRELOAD, so
// the processes the daemon starts (shell commands) run without it. A
// sanitized build preloads an instrumented library: add
// ASAN_OPTIONS=verify_asan_link_order=0 to the daemon's environment.
//
// All functions here: any thread.
namespace gpiosim {

// Calls a failure switch can make fail.
enum class Call {
    Open,       // gpiod_chip_open_by_name: null, errno ENOENT
    GetLine,    // gpiod_chip_get_line: null, errno EINVAL
    Request,    // gpiod_line_request_output / _both_edges_events: -1, errno EIO
    EventWait,  // gpiod_line_event_wait / _event_read: -1, errno EIO, at once
    GetValue,   // gpiod_line_get_value: -1, errno EIO
};

// "open", "getline", "request", "wait", "getvalue".
inline const char* CallName(Call call) {
    static const char* const kNames[] = {"open", "getline", "request", "wait", "getvalue"};
    return kNames[static_cast<int>(call)];
}
// False for an unknown name.
inline bool ParseCall(const std::string& name, Call* call) {
    for (Call each : {Call::Open, Call::GetLine, Call::Request, Call::EventWait, Call::GetValue}) {
        if (name == CallName(each)) {
            *call = each;
            return true;
        }
    }
    return false;
}

constexpr int kAlways = -1;

// One entry of a line's history.
struct Sample {
    long long monotonicNs;  // CLOCK_MONOTONIC
    long long realtimeNs;   // CLOCK_REALTIME
    int value;
};

// Sets the input level of a line and queues an edge event when the line is
// requested for events. False for an unknown chip or line.
bool SetInput(const std::string& chip, unsigned int line, int value);
// Current level of the line (last write or input); -1 for an unknown line.
int Value(const std::string& chip, unsigned int line);
// Every write and input of the line, oldest first.
std::vector<Sample> History(const std::string& chip, unsigned int line);
// Waits until the line's level is `value`; false when `deadline` passes first.
bool WaitFor(const std::string& chip, unsigned int line, int value,
             std::chrono::milliseconds deadline);
// Waits until the history holds at least `count` entries.
bool WaitForHistory(const std::string& chip, unsigned int line, std::size_t count,
                    std::chrono::milliseconds deadline);
// Waits until a thread blocks (or is about to) in gpiod_line_event_read or
// _event_wait on the line, having found no event queued.
bool WaitUntilWaiting(const std::string& chip, unsigned int line,
                      std::chrono::milliseconds deadline);
// Whether some handle holds a request on the line, and its consumer ("" when none).
bool Requested(const std::string& chip, unsigned int line);
std::string Consumer(const std::string& chip, unsigned int line);

// Makes the next `times` calls of `call` on `chip` fail ("" or "*": every
// chip; kAlways: until switched off; 0 switches it off).
void SetFailure(Call call, const std::string& chip, int times = kAlways);
// Number of calls of `call` on `chip` that were made to fail so far.
int FailureCount(Call call, const std::string& chip);

// Back to the start: levels 0, histories, queued events and failure switches
// cleared. Requests held by handles that are still open stay.
void Reset();

}  // namespace gpiosim
