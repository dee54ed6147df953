#include "tests/support/PrivateSystemBus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testsupport {

namespace {

const char kDaemon[] = "/usr/bin/dbus-daemon";

// Debian's system.conf without the user switch, fork, service activation,
// syslog, pid file and the host's own configuration directories.
const char kConfigHead[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
)";

const char kConfigPolicy[] = R"(
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
    <deny send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"
          send_member="UpdateActivationEnvironment"/>
  </policy>
)";

// Rules for the gateway's names; `refuseIO` leaves the IO name to the default
// "deny own" above.
std::string GatewayPolicy(bool refuseIO) {
    std::string policy =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <policy context=\"default\">\n"
        "    <allow own_prefix=\"vora.korvane\"/>\n"
        "    <allow send_destination=\"vora.korvane.io\"/>\n"
        "    <allow send_destination=\"vora.korvane.network\"/>\n";
    if (refuseIO) {
        policy += "    <deny own=\"vora.korvane.io\"/>\n";
    }
    policy +=
        "  </policy>\n"
        "</busconfig>\n";
    return policy;
}

}  // namespace

PrivateSystemBus::PrivateSystemBus() : PrivateSystemBus(Options()) {}

PrivateSystemBus::PrivateSystemBus(const Options& options) : m_options(options) {}

PrivateSystemBus::~PrivateSystemBus() { Stop(); }

std::string PrivateSystemBus::WriteConfig(const std::string& dir, const Options& options) {
    const std::string policyDir = dir + "/system.d";
    std::filesystem::create_directories(policyDir);
    WriteFile(policyDir + "/gateway.conf", GatewayPolicy(options.refuseIOName));
    std::string config = kConfigHead;
    config += "  <listen>unix:path=" + dir + "/system_bus_socket</listen>\n";
    config += kConfigPolicy;
    config += "  <includedir>" + policyDir + "</includedir>\n</busconfig>\n";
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
