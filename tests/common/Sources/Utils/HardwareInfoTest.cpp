#include "common/Sources/Utils/HardwareInfo.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using libX::utils::HardwareInfo;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A read-only stream over `text`.
FilePtr Stream(const std::string& text) {
    FilePtr file(fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
    EXPECT_TRUE(file);
    return file;
}

TEST(HardwareInfoTest, IdentityIsStoredAsGiven) {
    HardwareInfo::SetProgramName("airlift");
    HardwareInfo::SetRunPath("/usr/run/");
    HardwareInfo::SetSourcePath("/usr/src/");
    EXPECT_EQ(HardwareInfo::GetProgramName(), "airlift");
    EXPECT_EQ(HardwareInfo::GetRunPath(), "/usr/run/");
    EXPECT_EQ(HardwareInfo::GetSourcePath(), "/usr/src/");
}

TEST(HardwareInfoTest, DefaultRouteInterfaceIsTheFirstRouteToZero) {
    const struct {
        const char* name;
        std::string table;
        const char* iface;
    } kCases[] = {
        {"default on second line",
         "Iface\tDestination\tGateway \tFlags\n"
         "br-lan\t0002A8C0\t00000000\t0001\n"
         "wan0\t00000000\t0102A8C0\t0003\n"
         "wan1\t00000000\t0103A8C0\t0003\n",
         "wan0"},
        {"blanks as separators", "Iface Destination\neth1   00000000 01020304\n", "eth1"},
        {"no default route", "Iface\tDestination\nlo\t0000007F\n", ""},
        {"empty table", "", ""},
        // A line longer than 99 characters is read in pieces; the tail of a
        // long line does not name an interface.
        {"long padded lines",
         "Iface\tDestination" + std::string(120, ' ') + "\n" + "eth0\t00000000" +
             std::string(120, ' ') + "\n",
         "eth0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FilePtr table = Stream(c.table);
        EXPECT_EQ(HardwareInfo::DefaultRouteInterface(table.get()), c.iface);
    }
}

TEST(HardwareInfoTest, GatewayComesFromFixedNetstatColumns) {
    const std::string header =
        "Kernel IP routing table\n"
        "Destination     Gateway         Genmask         Flags   MSS Window  irtt Iface\n";
    auto row = [](const std::string& dest, const std::string& gw, const std::string& iface) {
        char line[160];
        std::snprintf(line, sizeof(line), "%-15s %-15s %-15s %-5s %5d %-6d %5d %s\n",
                      dest.c_str(), gw.c_str(), "0.0.0.0", "UG", 0, 0, 0, iface.c_str());
        return std::string(line);
    };
    ASSERT_EQ(row("0.0.0.0", "1.2.3.4", "eth0").find("eth0"), 73u);

    const struct {
        const char* name;
        std::string output;
        const char* iface;
        const char* gateway;
    } kCases[] = {
        {"padded gateway", header + row("0.0.0.0", "192.168.1.1", "eth0"), "eth0", "192.168.1.1"},
        {"other interface", header + row("0.0.0.0", "192.168.1.1", "eth0"), "wan", "0.0.0.0"},
        {"not a default route", header + row("10.0.0.0", "10.0.0.1", "eth0"), "eth0", "0.0.0.0"},
        {"last default route wins",
         header + row("0.0.0.0", "10.0.0.1", "eth0") + row("0.0.0.0", "10.0.0.2", "eth0"), "eth0",
         "10.0.0.2"},
        {"name longer than six columns never matches",
         header + row("0.0.0.0", "10.0.0.1", "wlan0-1"), "wlan0-1", "0.0.0.0"},
        {"no output", "", "eth0", "0.0.0.0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FilePtr output = Stream(c.output);
        EXPECT_EQ(HardwareInfo::GatewayOfInterface(output.get(), c.iface), c.gateway);
    }
}

TEST(HardwareInfoTest, UnknownInterfaceGivesZeros) {
    EXPECT_EQ(HardwareInfo::GetMacAddr("no-such-if0"), "00:00:00:00:00:00");
    EXPECT_EQ(HardwareInfo::GetNetMask("no-such-if0"), "0.0.0.0");
    EXPECT_EQ(HardwareInfo::GetGatewayAddr("no-such-if0"), "0.0.0.0");
}

// Runs the host queries in a private network namespace holding one veth
// interface with known addresses and a default route; nothing is sent.
class HardwareInfoNamespaceTest : public ::testing::Test {
protected:
    // The child's answers as "name=value" lines; empty map when it failed.
    static std::map<std::string, std::string> QueryInPrivateNetwork(std::string* error) {
        int fds[2];
        if (pipe(fds) != 0) {
            *error = "pipe";
            return {};
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string out;
            if (unshare(CLONE_NEWNET) != 0) {
                out = "error=unshare " + std::string(std::strerror(errno)) + "\n";
            } else if (std::system("ip link set lo up && "
                                   "ip link add v0 type veth peer name v1 && "
                                   "ip link set v0 address 02:0a:00:0b:c0:f1 && "
                                   "ip addr add 10.9.8.7/20 dev v0 && "
                                   "ip link set v1 up && ip link set v0 up && "
                                   "ip route add default via 10.9.8.1 dev v0 onlink") != 0) {
                out = "error=ip setup\n";
            } else {
                out += "mac=" + HardwareInfo::GetMacAddr("v0") + "\n";
                out += "lomac=" + HardwareInfo::GetMacAddr("lo") + "\n";
                out += "mask=" + HardwareInfo::GetNetMask("v0") + "\n";
                out += "ip=" + HardwareInfo::GetIpAddr() + "\n";
                if (std::system("command -v netstat >/dev/null 2>&1") == 0) {
                    out += "gw=" + HardwareInfo::GetGatewayAddr("v0") + "\n";
                    out += "logw=" + HardwareInfo::GetGatewayAddr("lo") + "\n";
                }
            }
            const ssize_t written = write(fds[1], out.data(), out.size());
            _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
        }
        close(fds[1]);
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        std::map<std::string, std::string> answers;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) {
                answers[line.substr(0, eq)] = line.substr(eq + 1);
            }
        }
        if (answers.count("error") != 0) {
            *error = answers["error"];
            answers.clear();
        }
        return answers;
    }
};

TEST_F(HardwareInfoNamespaceTest, QueriesReadTheInterfaceAndRoutes) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root for a private network namespace";
    }
    std::string error;
    std::map<std::string, std::string> answers = QueryInPrivateNetwork(&error);
    ASSERT_TRUE(error.empty()) << error;

    EXPECT_EQ(answers["mac"], "02:0A:00:0B:C0:F1");
    EXPECT_EQ(answers["lomac"], "00:00:00:00:00:00");
    EXPECT_EQ(answers["mask"], "255.255.240.0");
    EXPECT_EQ(answers["ip"], "10.9.8.7");
    if (answers.count("gw") == 0) {
        GTEST_SKIP() << "netstat is not installed; gateway lookup not checked";
    }
    EXPECT_EQ(answers["gw"], "10.9.8.1");
    EXPECT_EQ(answers["logw"], "0.0.0.0");
}

}  // namespace
