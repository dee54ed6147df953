#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <chrono>
#include <string>

namespace testsupport {

// A private mosquitto broker on 127.0.0.1 for one test. It listens on a free
// port (or the one given), optionally requires a user name and password, and
// is stopped by its PID when the object goes away, even when the test fails;
// should the test process die instead, the broker dies with the thread that
// started it (start it from the test's own thread).
class MosquittoBroker {
public:
    struct Options {
        // Both set: anonymous clients are refused and this user is the only
        // one the broker knows.
        std::string user;
        std::string password;
    };

    MosquittoBroker();
    explicit MosquittoBroker(const Options& options);
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts the broker on `port` (0: a free port) and waits until it accepts
    // connections or `deadline` passes. False when it did not come up.
    bool Start(int port = 0, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Stops it (SIGTERM, SIGKILL after a deadline) and reaps it; the port is kept.
    void Stop();
    // Stop, then Start on the same port.
    bool Restart();

    bool Running() const { return m_broker.Pid() > 0; }
    int Port() const { return m_port; }
    pid_t Pid() const { return m_broker.Pid(); }
    // The broker's own log, for failure messages.
    std::string LogText() const;

private:
    bool WriteConfig();
    bool Listening() const;

    Options m_options;
    TempDir m_dir;
    ChildProcess m_broker;
    int m_port;
};

// A port on 127.0.0.1 that nothing listens on right now.
int FreeLocalPort();

}  // namespace testsupport
