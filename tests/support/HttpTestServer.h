#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

// One request as the test server received it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;                                          // exact bytes

    // Values of every header named `name` (case-insensitive), in order.
    std::vector<std::string> HeaderValues(const std::string& name) const;
};

// The requests recorded in a --requests-file of scripted_http_server.py.
std::vector<RecordedRequest> ReadRecordedRequests(const std::string& path);

// The scripted HTTP(S) server of tests/support/scripted_http_server.py (see
// its description for the script's form), run as a child process on
// 127.0.0.1. Started by the constructor, stopped by PID in the destructor.
class HttpTestServer {
public:
    struct Options {
        bool https = false;  // HTTPS with a test CA made by openssl; see CaFile
        std::string script;  // JSON script; empty: every path answers 404
        int port = 0;        // 0: any free port
    };

    explicit HttpTestServer(const Options& options);
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https).
    std::string BaseUrl() const;
    std::string Url(const std::string& path) const { return BaseUrl() + path; }
    // PEM of the test CA that certifies an HTTPS server.
    std::string CaFile() const { return m_dir.File("tls/ca.pem"); }
    // A directory of the test's own, removed with the server.
    const TempDir& Dir() const { return m_dir; }

    // Replaces the script; the next request already sees the new one.
    void SetScript(const std::string& json);
    // Every request recorded so far, oldest first.
    std::vector<RecordedRequest> Requests() const;
    // Waits until at least `count` requests were recorded.
    bool WaitForRequests(std::size_t count,
                         std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    // Forgets the recorded requests.
    void ClearRequests();
    // Stops the server (also done by the destructor).
    void Stop();

private:
    std::string Control(const std::string& method, const std::string& path,
                        const std::string& body) const;
    std::string ServerLog() const;

    TempDir m_dir;
    bool m_https = false;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A loopback TCP port held bound but not listening for the object's life, so
// a connection to it is refused at once.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace testsupport
