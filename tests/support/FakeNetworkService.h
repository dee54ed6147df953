#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// The fake network service (tests/support/fake_network_service.cpp, built as
// the program at FAKE_NETWORK_SERVICE_PATH) run as a process of the test: it
// owns "vora.korvane.network" (or another name) on a bus, answers EnableAPMode
// and ResetService and records every call. Stopped by its PID in Stop() or
// the destructor, even when the test fails. Main thread only.
class FakeNetworkService {
public:
    struct Options {
        // Bus address; empty: the one DBUS_SYSTEM_BUS_ADDRESS names.
        std::string address;
        // Well-known name to own.
        std::string name = "vora.korvane.network";
        // Answer every call with an error instead of a reply.
        bool fail = false;
    };

    FakeNetworkService();
    explicit FakeNetworkService(const Options& options);
    ~FakeNetworkService();
    FakeNetworkService(const FakeNetworkService&) = delete;
    FakeNetworkService& operator=(const FakeNetworkService&) = delete;

    // Starts the program and waits until it owns its name. False when it did
    // not within `deadline`; Output() tells why. Calls recorded by earlier
    // runs are kept.
    bool Start(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Ends the program (it leaves the bus) and reaps it.
    void Stop();
    // Gives the name back but stays on the bus; waits until the bus has it back.
    bool Leave(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Asks for the name again after Leave; waits until it is owned.
    bool Rejoin(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    bool Running() { return m_process.Running(); }

    // The calls that arrived so far, oldest first: "EnableAPMode true",
    // "EnableAPMode false", "ResetService".
    std::vector<std::string> Calls() const;
    // Waits until at least `count` calls have arrived.
    bool WaitForCalls(std::size_t count,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    // "owned", "released", "lost", or empty before the first answer of the bus.
    std::string State() const;
    // The program's standard output and error, for failure messages.
    std::string Output() const;

    // The command line the class uses, for running the program elsewhere
    // (such as inside a sandbox): the program, --calls, --state and options.
    static std::vector<std::string> CommandLine(const Options& options,
                                                const std::string& callsFile,
                                                const std::string& stateFile);

private:
    bool WaitForState(const std::string& state, std::chrono::milliseconds deadline);

    Options m_options;
    TempDir m_dir;
    ChildProcess m_process;
};

}  // namespace testsupport
