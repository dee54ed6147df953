#include "tests/support/MosquittoBroker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

const char kBroker[] = "/usr/sbin/mosquitto";
const char kPasswd[] = "/usr/bin/mosquitto_passwd";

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

MosquittoBroker::MosquittoBroker(const Options& options) : m_options(options), m_port(0) {}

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
        // Its complaints go where the broker's own do, for LogText().
        if (ChildProcess::Run({kPasswd, "-c", "-b", passwords, m_options.user, m_options.password},
                              m_dir.File("broker.log"), std::chrono::seconds(10)) != 0) {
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
        // Startup errors come before the log file is open: into it, too.
        if (!m_broker.Start({kBroker, "-c", m_dir.File("broker.conf")}, m_dir.File("broker.log"))) {
            return false;
        }
        // It ends on its own when the port was taken meanwhile.
        if (WaitFor([this] { return Listening() || !m_broker.Running(); }, deadline) &&
            m_broker.Running()) {
            return true;
        }
        Stop();
    }
    return false;
}

void MosquittoBroker::Stop() { m_broker.Stop(); }

bool MosquittoBroker::Restart() {
    const int port = m_port;
    Stop();
    return Start(port);
}

std::string MosquittoBroker::LogText() const { return ReadFile(m_dir.File("broker.log")); }

}  // namespace testsupport
