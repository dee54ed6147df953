#include "tests/support/MosquittoBroker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

const char kBroker[] = "/usr/sbin/mosquitto";
const char kPasswd[] = "/usr/bin/mosquitto_passwd";

// Starts `argv` (full path first). The child is killed when the thread that
// started it ends, so a test that aborts (a sanitizer halt, a crash) leaves no
// process behind.
pid_t Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Reaps `pid` within `deadline`; true when it has ended.
bool Reap(pid_t pid, std::chrono::milliseconds deadline, int* status = nullptr) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    int st = 0;
    while (true) {
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            if (status != nullptr) {
                *status = st;
            }
            return true;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= end) {
            return r < 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

int FreeLocalPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(addr.sin_port);
}

MosquittoBroker::MosquittoBroker() : MosquittoBroker(Options()) {}

MosquittoBroker::MosquittoBroker(const Options& options)
    : m_options(options), m_pid(-1), m_port(0) {}

MosquittoBroker::~MosquittoBroker() { Stop(); }

bool MosquittoBroker::WriteConfig() {
    std::string conf;
    conf += "listener " + std::to_string(m_port) + " 127.0.0.1\n";
    conf += "persistence false\n";
    conf += "log_dest file " + m_dir.File("broker.log") + "\n";
    conf += "log_type all\n";
    // The private directory is not readable by the broker's usual user.
    conf += "user root\n";
    if (!m_options.user.empty()) {
        const std::string passwords = m_dir.File("passwords");
        std::remove(passwords.c_str());
        const pid_t pid =
            Spawn({kPasswd, "-c", "-b", passwords, m_options.user, m_options.password});
        int status = 0;
        if (pid < 0 || !Reap(pid, std::chrono::seconds(10), &status) || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            return false;
        }
        conf += "allow_anonymous false\n";
        conf += "password_file " + passwords + "\n";
    } else {
        conf += "allow_anonymous true\n";
    }
    WriteFile(m_dir.File("broker.conf"), conf);
    return true;
}

bool MosquittoBroker::Listening() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

bool MosquittoBroker::Start(int port, std::chrono::milliseconds deadline) {
    Stop();
    // A free port can be taken by someone else before the broker binds it;
    // try a few when the port is ours to choose.
    const int attempts = port == 0 ? 3 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        m_port = port != 0 ? port : FreeLocalPort();
        if (!WriteConfig()) {
            return false;
        }
        m_pid = Spawn({kBroker, "-c", m_dir.File("broker.conf")});
        if (m_pid < 0) {
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            if (Listening()) {
                return true;
            }
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;  // it ended (port taken?)
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Stop();
    }
    return false;
}

void MosquittoBroker::Stop() {
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGTERM);
    if (!Reap(m_pid, std::chrono::seconds(10))) {
        kill(m_pid, SIGKILL);
        Reap(m_pid, std::chrono::seconds(10));
    }
    m_pid = -1;
}

bool MosquittoBroker::Restart() {
    const int port = m_port;
    Stop();
    return Start(port);
}

std::string MosquittoBroker::LogText() const { return ReadFile(m_dir.File("broker.log")); }

}  // namespace testsupport
