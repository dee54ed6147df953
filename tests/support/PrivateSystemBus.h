#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <chrono>
#include <string>

namespace testsupport {

// A private dbus-daemon of the system type for one test (or one test program),
// listening on a socket in its own temp directory. Its policy lets every
// client own "vora.korvane.io" (unless refused) and "vora.korvane.network"
// (and any other "vora.korvane." name) and send to them; otherwise it is
// Debian's system bus policy. The daemon is stopped by its PID in Stop() or
// the destructor, even when the test fails. Main thread only.
//
// GIO shares one system-bus connection per process and ends the process
// (SIGTERM) when that bus goes away: a test process that itself talks to the
// bus through GIO holds a ProcessSystemBus while it stops this daemon.
class PrivateSystemBus {
public:
    struct Options {
        // The policy does not let anyone own "vora.korvane.io".
        bool refuseIOName = false;
    };

    PrivateSystemBus();
    explicit PrivateSystemBus(const Options& options);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // Writes the configuration, starts the daemon, waits until it accepts
    // connections and exports the address (ExportAddress). False when it did
    // not come up within `deadline`; LogText() tells why.
    bool Start(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Stops the daemon (SIGTERM, then SIGKILL) and reaps it. The address stays
    // the same, so Start() brings the bus back where it was.
    void Stop();
    bool Running() { return m_daemon.Running(); }
    pid_t Pid() const { return m_daemon.Pid(); }

    // "unix:path=..."; known (and fixed) before Start.
    std::string Address() const { return "unix:path=" + SocketPath(); }
    std::string SocketPath() const { return m_dir.File("system_bus_socket"); }
    // Sets DBUS_SYSTEM_BUS_ADDRESS of this process to Address(), also before
    // Start (a bus that cannot be reached yet). Call it while no other thread
    // reads the environment.
    void ExportAddress() const;
    // The daemon's output, for failure messages.
    std::string LogText() const;

    // Writes the configuration of such a bus (tests/support/dbus/
    // system-bus.conf.in filled in) into `dir`, which must exist; the socket
    // will be dir/system_bus_socket. The path of the configuration file, for
    // `dbus-daemon --nofork --config-file=PATH` (for instance in a sandbox).
    static std::string WriteConfig(const std::string& dir, const Options& options);

private:
    bool Accepting() const;

    Options m_options;
    TempDir m_dir;
    ChildProcess m_daemon;
};

}  // namespace testsupport
