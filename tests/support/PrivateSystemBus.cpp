#include "tests/support/PrivateSystemBus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace {

const char kDaemon[] = "/usr/bin/dbus-daemon";
// Shared with scripts/run-local.sh, so a local run has the tests' bus.
const char kTemplate[] = TEST_SOURCE_DIR "/support/dbus/system-bus.conf.in";

// Replaces the one `placeholder` of `text`; throws when it is missing, so a
// template that drifted fails loudly instead of starting a different bus.
void Fill(std::string& text, const std::string& placeholder, const std::string& value) {
    const size_t at = text.find(placeholder);
    if (at == std::string::npos) {
        throw std::runtime_error(std::string(kTemplate) + " has no " + placeholder);
    }
    text.replace(at, placeholder.size(), value);
}

}  // namespace

PrivateSystemBus::PrivateSystemBus() : PrivateSystemBus(Options()) {}

PrivateSystemBus::PrivateSystemBus(const Options& options) : m_options(options) {}

PrivateSystemBus::~PrivateSystemBus() { Stop(); }

std::string PrivateSystemBus::WriteConfig(const std::string& dir, const Options& options) {
    std::string config = ReadFile(kTemplate);
    Fill(config, "@SOCKET@", dir + "/system_bus_socket");
    Fill(config, "@IO_OWNER_RULE@", options.refuseIOName ? "<deny own=\"vora.korvane.io\"/>" : "");
    const std::string path = dir + "/system.conf";
    WriteFile(path, config);
    return path;
}

void PrivateSystemBus::ExportAddress() const {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", Address().c_str(), 1);
}

bool PrivateSystemBus::Accepting() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const std::string path = SocketPath();
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

bool PrivateSystemBus::Start(std::chrono::milliseconds deadline) {
    Stop();
    const std::string config = WriteConfig(m_dir.Path(), m_options);
    if (!m_daemon.Start({kDaemon, "--nofork", "--nopidfile", "--config-file=" + config},
                        m_dir.File("daemon.log"))) {
        return false;
    }
    if (!WaitFor([this] { return Accepting() || !m_daemon.Running(); }, deadline) ||
        !m_daemon.Running()) {
        Stop();
        return false;
    }
    ExportAddress();
    return true;
}

void PrivateSystemBus::Stop() {
    m_daemon.Stop();
    std::error_code ignored;
    std::filesystem::remove(SocketPath(), ignored);
}

std::string PrivateSystemBus::LogText() const { return ReadFile(m_dir.File("daemon.log")); }

}  // namespace testsupport
