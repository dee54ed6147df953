#include "tests/support/DeviceSandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

const char* const kScript = TEST_SOURCE_DIR "/support/device_sandbox.sh";

// Through syscall(): glibc's <sys/pidfd.h> lacks C linkage for C++ here.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int PidfdSignal(int fd, int sig) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

std::string Which(const std::string& name) {
    for (const char* dir : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "";
}

}  // namespace

std::string DeviceSandbox::Unavailable() {
    static const std::string reason = []() -> std::string {
        if (geteuid() != 0) {
            return "whole-daemon tests need root (namespaces, mounts)";
        }
        for (const char* tool :
             {"unshare", "nsenter", "mosquitto", "mosquitto_sub", "mosquitto_pub", "ip"}) {
            if (Which(tool).empty()) {
                return std::string(tool) + " is not installed";
            }
        }
        TempDir probe;
        if (ChildProcess::Run({"/bin/bash", kScript, "--probe"}, probe.File("probe.out"),
                              std::chrono::seconds(60)) != 0) {
            return "cannot build a device sandbox here (unshare/overlay): " +
                   ReadFile(probe.File("probe.out"));
        }
        return "";
    }();
    return reason;
}

DeviceSandbox::DeviceSandbox() = default;

DeviceSandbox::~DeviceSandbox() { Stop(); }

bool DeviceSandbox::Start(const Options& options, std::chrono::milliseconds deadline) {
    if (Running()) {
        return false;
    }
    m_options = options;
    // A sandbox may be started again: what the last run left (hooks aside) goes.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Sandbox(""), ignored)) {
        if (entry.path().filename() != "hooks") {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
    std::filesystem::remove(File("harness.out"), ignored);
    std::vector<std::string> argv = {"/bin/bash", kScript,         "--work", Work(),
                                     "--bind",    TEST_SOURCE_DIR, "--bind", TEST_BINARY_DIR};
    for (const auto& b : options.binds) {
        argv.insert(argv.end(), {"--bind", b});
    }
    if (!options.setup.empty()) {
        argv.insert(argv.end(), {"--setup", options.setup});
    }
    if (!options.updateServerScript.empty()) {
        std::filesystem::create_directories(File("server"));
        std::filesystem::remove(File("server/requests.jsonl"), ignored);
        WriteFile(File("server/script.json"), options.updateServerScript);
        const std::string port = std::to_string(options.updateServerPort);
        argv.insert(
            argv.end(),
            {"--server",
             "exec /usr/bin/python3 " TEST_SOURCE_DIR "/support/scripted_http_server.py"
             " --port " +
                 port + " --port-file " + File("server/port") + " --script " +
                 File("server/script.json") + " --requests-file " + File("server/requests.jsonl"),
             "--server-port", port});
    } else {
        if (!options.server.empty()) {
            argv.insert(argv.end(), {"--server", options.server});
        }
        if (options.serverPort != 0) {
            argv.insert(argv.end(), {"--server-port", std::to_string(options.serverPort)});
        }
    }
    if (!options.brokerUser.empty()) {
        argv.insert(argv.end(), {"--broker-user", options.brokerUser, "--broker-password",
                                 options.brokerPassword});
    }
    if (!options.startDaemon) {
        argv.push_back("--no-daemon");
    }
    argv.push_back("--");
    argv.insert(argv.end(), options.command.begin(), options.command.end());

    // The harness dies with this thread, so a crashed test leaves nothing
    // behind: its unshare then takes the namespace down with it.
    if (!m_harness.Start(argv, File("harness.out"))) {
        return false;
    }
    const std::string ready = Sandbox(options.startDaemon ? "daemon.pid" : "ready");
    const bool up = WaitFor([&] { return access(ready.c_str(), F_OK) == 0 || Exited(); }, deadline);
    if (!up || !Running()) {
        Stop();
        return false;
    }
    // Signals go to the namespace's init through a pidfd, so a reused PID can
    // never be hit; its parent must be our unshare.
    const int initPid = std::atoi(ReadFile(Sandbox("init.pid")).c_str());
    if (initPid > 0) {
        m_initFd = PidfdOpen(initPid);
        std::string status = ReadFile("/proc/" + std::to_string(initPid) + "/status");
        if (m_initFd >= 0 && status.find("\nPPid:\t" + std::to_string(m_harness.Pid()) + "\n") ==
                                 std::string::npos) {
            close(m_initFd);
            m_initFd = -1;
        }
    }
    if (m_initFd < 0) {
        Stop();
        return false;
    }
    return true;
}

bool DeviceSandbox::Exited() {
    if (m_harness.Running()) {
        return false;
    }
    CloseInit();
    return true;
}

void DeviceSandbox::CloseInit() {
    if (m_initFd >= 0) {
        close(m_initFd);
        m_initFd = -1;
    }
}

void DeviceSandbox::Stop() {
    if (!Running()) {
        return;
    }
    // init stops the daemon, server, recorder and broker by PID; whatever is
    // left dies with the namespace when init ends.
    if (m_initFd >= 0) {
        PidfdSignal(m_initFd, SIGTERM);
    } else {
        m_harness.Signal(SIGKILL);  // --kill-child takes init down
    }
    if (!WaitFor([this] { return !m_harness.Running(); }, std::chrono::seconds(20))) {
        if (m_initFd >= 0) {
            PidfdSignal(m_initFd, SIGKILL);
        }
        m_harness.Signal(SIGKILL);
        m_harness.Stop();
    }
    CloseInit();
}

std::vector<std::string> DeviceSandbox::StubCalls() const {
    return ReadLines(Sandbox("calls.log"));
}

void DeviceSandbox::SetStubHook(const std::string& name, const std::string& shellText) {
    std::filesystem::create_directories(Sandbox("hooks"));
    const std::string path = Sandbox("hooks/" + name);
    WriteFile(path, "#!/bin/sh\n" + shellText + "\n");
    chmod(path.c_str(), 0755);
}

bool DeviceSandbox::PowerCycle() { return m_initFd >= 0 && PidfdSignal(m_initFd, SIGUSR1) == 0; }

bool DeviceSandbox::RestartBroker(std::chrono::milliseconds deadline) {
    const std::string restarts = Sandbox("broker.restarts");
    const size_t before = ReadLines(restarts).size();
    if (m_initFd < 0 || PidfdSignal(m_initFd, SIGUSR2) != 0) {
        return false;
    }
    return WaitFor([&] { return ReadLines(restarts).size() > before; }, deadline);
}

std::string DeviceSandbox::DaemonOutput() const { return ReadFile(Sandbox("daemon.out")); }

std::vector<int> DeviceSandbox::DaemonExits() const {
    std::vector<int> exits;
    for (const auto& line : ReadLines(Sandbox("daemon.exit"))) {
        if (!line.empty()) {
            exits.push_back(std::atoi(line.c_str()));
        }
    }
    return exits;
}

std::optional<int> DeviceSandbox::WaitForDaemonExit(std::chrono::milliseconds deadline,
                                                    size_t run) const {
    std::vector<int> exits;
    if (!WaitFor(
            [&] {
                exits = DaemonExits();
                return exits.size() > run;
            },
            deadline)) {
        return std::nullopt;
    }
    return exits[run];
}

std::vector<std::string> DeviceSandbox::BusMessages() const {
    return ReadLines(Sandbox("bus.log"));
}

std::vector<std::string> DeviceSandbox::BusPayloads(const std::string& topic) const {
    std::vector<std::string> payloads;
    const std::string prefix = topic + " ";
    for (const auto& line : BusMessages()) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            payloads.push_back(line.substr(prefix.size()));
        }
    }
    return payloads;
}

std::optional<std::string> DeviceSandbox::WaitForBusMessage(
    const std::string& topic, const std::string& text, std::chrono::milliseconds deadline) const {
    std::optional<std::string> found;
    WaitFor(
        [&] {
            for (const auto& payload : BusPayloads(topic)) {
                if (payload.find(text) != std::string::npos) {
                    found = payload;
                    return true;
                }
            }
            return false;
        },
        deadline);
    return found;
}

bool DeviceSandbox::Publish(const std::string& topic, const std::string& payload) const {
    std::vector<std::string> argv = {
        Which("mosquitto_pub"), "--unix", Sandbox("mqtt.sock"), "-t", topic, "-m", payload};
    if (!m_options.brokerUser.empty()) {
        argv.insert(argv.end(), {"-u", m_options.brokerUser, "-P", m_options.brokerPassword});
    }
    return ChildProcess::Run(argv, "", std::chrono::seconds(10)) == 0;
}

std::vector<RecordedRequest> DeviceSandbox::ServerRequests() const {
    return ReadRecordedRequests(File("server/requests.jsonl"));
}

bool DeviceSandbox::WaitForServerRequests(size_t count, std::chrono::milliseconds deadline) const {
    return WaitFor([&] { return ServerRequests().size() >= count; }, deadline);
}

bool DeviceSandbox::SetServerScript(const std::string& json) const {
    const int initPid = std::atoi(ReadFile(Sandbox("init.pid")).c_str());
    if (!Running() || initPid <= 0 || m_options.updateServerScript.empty()) {
        return false;
    }
    WriteFile(File("server/next-script.json"), json);
    // The server listens in the sandbox's network only: post from in there.
    const std::vector<std::string> argv = {
        Which("nsenter"),
        "--target",
        std::to_string(initPid),
        "--net",
        "/usr/bin/python3",
        "-c",
        "import sys, urllib.request\n"
        "urllib.request.urlopen(urllib.request.Request(sys.argv[1], method='POST',"
        " data=open(sys.argv[2], 'rb').read()), timeout=10).read()",
        "http://127.0.0.1:" + std::to_string(m_options.updateServerPort) + "/__control/script",
        File("server/next-script.json")};
    return ChildProcess::Run(argv, File("server/control.out"), std::chrono::seconds(20)) == 0;
}

bool DeviceSandbox::WaitForFileText(const std::string& path, const std::string& text,
                                    std::chrono::milliseconds deadline) const {
    const std::string full = path.empty() || path[0] != '/' ? File(path) : path;
    return WaitFor([&] { return ReadFile(full).find(text) != std::string::npos; }, deadline);
}

std::string DeviceSandbox::Diagnostics() const {
    std::string text = "--- harness:\n" + ReadFile(File("harness.out"));
    for (const char* name : {"setup.out", "server.out", "daemon.out", "calls.log", "bus.log"}) {
        text += std::string("--- ") + name + ":\n" + ReadFile(Sandbox(name));
    }
    return text;
}

}  // namespace testsupport
