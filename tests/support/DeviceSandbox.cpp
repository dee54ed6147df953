#include "tests/support/DeviceSandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

const char* const kScript = TEST_SOURCE_DIR "/support/device_sandbox.sh";

// fork + exec of argv with stdout and stderr to `output` (or /dev/null).
// The child dies with the calling thread, so a crashed test leaves nothing
// behind: the sandbox's unshare then takes its namespace down with it.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& output) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const char* out = output.empty() ? "/dev/null" : output.c_str();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // Child: async-signal-safe calls only.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);
    }
    const int in = open("/dev/null", O_RDONLY);
    const int fd = open(out, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || fd < 0) {
        _exit(127);
    }
    dup2(in, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    execv(args[0], args.data());
    _exit(127);
}

// Waits for a child until the deadline; kills it when the deadline passes.
// The exit status, or -1 when it had to be killed.
int WaitChild(pid_t pid, std::chrono::milliseconds deadline) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
        const pid_t pid = Spawn({"/bin/bash", kScript, "--probe"}, probe.File("probe.out"));
        if (pid < 0 || WaitChild(pid, std::chrono::seconds(60)) != 0) {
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
    if (m_pid > 0) {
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

    m_pid = Spawn(argv, File("harness.out"));
    if (m_pid < 0) {
        return false;
    }
    const std::string ready = Sandbox(options.startDaemon ? "daemon.pid" : "ready");
    const bool up = WaitFor([&] { return access(ready.c_str(), F_OK) == 0 || Exited(); }, deadline);
    if (!up || m_pid <= 0) {
        Stop();
        return false;
    }
    // Signals go to the namespace's init through a pidfd, so a reused PID can
    // never be hit; its parent must be our unshare.
    const int initPid = std::atoi(ReadFile(Sandbox("init.pid")).c_str());
    if (initPid > 0) {
        m_initFd = PidfdOpen(initPid);
        std::string status = ReadFile("/proc/" + std::to_string(initPid) + "/status");
        if (m_initFd >= 0 &&
            status.find("\nPPid:\t" + std::to_string(m_pid) + "\n") == std::string::npos) {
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
    if (m_pid <= 0) {
        return true;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        if (m_initFd >= 0) {
            close(m_initFd);
            m_initFd = -1;
        }
        return true;
    }
    return false;
}

void DeviceSandbox::Stop() {
    if (m_pid <= 0) {
        return;
    }
    // init stops the daemon, server, recorder and broker by PID; whatever is
    // left dies with the namespace when init ends.
    if (m_initFd >= 0) {
        PidfdSignal(m_initFd, SIGTERM);
    } else {
        kill(m_pid, SIGKILL);  // --kill-child takes init down
    }
    int status = 0;
    if (!WaitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; },
                 std::chrono::seconds(20))) {
        if (m_initFd >= 0) {
            PidfdSignal(m_initFd, SIGKILL);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    if (m_initFd >= 0) {
        close(m_initFd);
        m_initFd = -1;
    }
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
    const pid_t pid = Spawn(argv, "");
    return pid > 0 && WaitChild(pid, std::chrono::seconds(10)) == 0;
}

std::vector<RecordedRequest> DeviceSandbox::ServerRequests() const {
    return ReadRecordedRequests(File("server/requests.jsonl"));
}

bool DeviceSandbox::WaitForServerRequests(size_t count, std::chrono::milliseconds deadline) const {
    return WaitFor([&] { return ServerRequests().size() >= count; }, deadline);
}

bool DeviceSandbox::SetServerScript(const std::string& json) const {
    const int initPid = std::atoi(ReadFile(Sandbox("init.pid")).c_str());
    if (m_pid <= 0 || initPid <= 0 || m_options.updateServerScript.empty()) {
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
    const pid_t pid = Spawn(argv, File("server/control.out"));
    return pid > 0 && WaitChild(pid, std::chrono::seconds(20)) == 0;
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
