#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A whole daemon run as a process inside a throw-away device root
// (tests/support/device_sandbox.sh): own mount, network and PID namespaces,
// an overlay of / with recording stubs for reboot, sysupgrade, sync and the
// init scripts, a private broker on 127.0.0.1:1883 and an optional server
// process. The work directory (Work()) has the same path inside and outside,
// so configuration, version-info and log files placed there are shared.
//
// Every process of the sandbox is stopped by PID in Stop() or the destructor,
// also when the test fails; if the test process dies, the kernel ends the
// namespace. Main thread only.
class DeviceSandbox {
public:
    struct Options {
        // argv of the daemon; [0] is the path of the binary.
        std::vector<std::string> command;
        // Shell text run in the device root before anything starts (files,
        // /rom/Backup contents, run paths...).
        std::string setup;
        // The scripted update server (tests/support/scripted_http_server.py,
        // see its description for the script) inside on
        // 127.0.0.1:updateServerPort, when this script is not empty.
        std::string updateServerScript;
        int updateServerPort = 18080;
        // Or any other server: shell text started inside before the daemon.
        std::string server;
        // When not 0: the daemon starts only once 127.0.0.1:serverPort listens.
        int serverPort = 0;
        // When set, the broker accepts only this user.
        std::string brokerUser;
        std::string brokerPassword;
        // Host directories shown read-only inside, besides the source and
        // build trees (always shown).
        std::vector<std::string> binds;
        bool startDaemon = true;
    };

    // Empty when sandboxes can be built here; otherwise the reason (for GTEST_SKIP).
    static std::string Unavailable();

    DeviceSandbox();
    ~DeviceSandbox();
    DeviceSandbox(const DeviceSandbox&) = delete;
    DeviceSandbox& operator=(const DeviceSandbox&) = delete;

    const std::string& Work() const { return m_work.Path(); }
    std::string File(const std::string& name) const { return m_work.File(name); }

    // Starts the sandbox; true once broker, bus recorder and server are up
    // and the daemon has been started. On false, Diagnostics() tells why.
    bool Start(const Options& options,
               std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Stops the daemon, server, broker and recorder (by PID, TERM then KILL).
    void Stop();
    bool Running() const { return m_harness.Pid() > 0; }

    // One line per stub call: "reboot", "/etc/init.d/warderd enable", ...
    std::vector<std::string> StubCalls() const;
    // Makes stub `name` (base name: "reboot", "warderd") run this shell text
    // with its arguments; its exit status becomes the stub's.
    void SetStubHook(const std::string& name, const std::string& shellText);
    // Kills the daemon as a power cut would and starts it again.
    bool PowerCycle();
    // Stops the broker and starts it again on the same port; true once it
    // listens again (or false when `deadline` passes first).
    bool RestartBroker(std::chrono::milliseconds deadline = std::chrono::seconds(20));

    // Standard output and error of the daemon (all runs).
    std::string DaemonOutput() const;
    // Exit statuses of the daemon runs that ended so far.
    std::vector<int> DaemonExits() const;
    // Waits until the daemon's run number `run` (0 = first) ended; its status.
    std::optional<int> WaitForDaemonExit(std::chrono::milliseconds deadline, size_t run = 0) const;

    // Every bus message seen so far, as "topic payload".
    std::vector<std::string> BusMessages() const;
    // Payloads of the messages seen on exactly this topic, oldest first.
    std::vector<std::string> BusPayloads(const std::string& topic) const;
    // Waits for a message on `topic` whose payload contains `text`; its payload.
    std::optional<std::string> WaitForBusMessage(const std::string& topic, const std::string& text,
                                                 std::chrono::milliseconds deadline) const;
    // Publishes into the sandbox's broker (through its unix socket).
    bool Publish(const std::string& topic, const std::string& payload) const;

    // Requests the scripted update server recorded so far, oldest first.
    std::vector<RecordedRequest> ServerRequests() const;
    bool WaitForServerRequests(size_t count, std::chrono::milliseconds deadline) const;
    // Replaces the update server's script; the next request sees the new one.
    bool SetServerScript(const std::string& json) const;

    // Waits until the file (a path in the work directory or absolute) contains `text`.
    bool WaitForFileText(const std::string& path, const std::string& text,
                         std::chrono::milliseconds deadline) const;

    // The harness output and the daemon output, for failure messages.
    std::string Diagnostics() const;

private:
    std::string Sandbox(const std::string& name) const { return m_work.File("sandbox/" + name); }
    bool Exited();
    void CloseInit();

    TempDir m_work;
    Options m_options;
    ChildProcess m_harness;  // the unshare process
    int m_initFd = -1;       // pidfd of the namespace's init
};

}  // namespace testsupport
