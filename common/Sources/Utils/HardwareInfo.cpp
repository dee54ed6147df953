#include "common/Sources/Utils/HardwareInfo.h"

#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/Converter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace libX {
namespace utils {

std::string HardwareInfo::program_name_;
std::string HardwareInfo::run_path_;
std::string HardwareInfo::source_path_;
Locker HardwareInfo::locker_;

namespace {

const char kNoAddress[] = "0.0.0.0";

struct PipeCloser {
    void operator()(FILE* f) const { pclose(f); }
};
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
struct IfAddrsFree {
    void operator()(struct ifaddrs* list) const { freeifaddrs(list); }
};

// Asks the kernel about one interface. A failure leaves the record zeroed
// apart from name and family, which the callers then print as zeros.
struct ifreq QueryInterface(const std::string& iface, unsigned long request) {
    struct ifreq req;
    std::memset(&req, 0, sizeof(req));
    std::strncpy(req.ifr_name, iface.c_str(), IFNAMSIZ - 1);
    req.ifr_addr.sa_family = AF_INET;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd >= 0) {
        ioctl(fd, request, &req);
        close(fd);
    }
    return req;
}

std::string WithoutSpace(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += c;
        }
    }
    return out;
}

// Column `from`, `count` characters wide; shorter when the line ends first.
std::string Column(const std::string& line, std::size_t from, std::size_t count) {
    return from < line.size() ? line.substr(from, count) : std::string();
}

}  // namespace

void HardwareInfo::SetProgramName(const std::string& name) {
    LockGuard guard(locker_);
    program_name_ = name;
}

void HardwareInfo::SetRunPath(const std::string& path) {
    LockGuard guard(locker_);
    run_path_ = path;
}

void HardwareInfo::SetSourcePath(const std::string& path) {
    LockGuard guard(locker_);
    source_path_ = path;
}

std::string HardwareInfo::GetProgramName() { return program_name_; }
std::string HardwareInfo::GetRunPath() { return run_path_; }
std::string HardwareInfo::GetSourcePath() { return source_path_; }

std::string HardwareInfo::GetMacAddr(const std::string& iface) {
    const struct ifreq req = QueryInterface(iface, SIOCGIFHWADDR);
    std::string mac;
    for (int i = 0; i < 6; ++i) {
        const unsigned char byte = static_cast<unsigned char>(req.ifr_hwaddr.sa_data[i]);
        if (i > 0) {
            mac += ':';
        }
        mac += Converter::GetHex(byte, 2);
    }
    return mac;
}

std::string HardwareInfo::GetNetMask(const std::string& iface) {
    const struct ifreq req = QueryInterface(iface, SIOCGIFNETMASK);
    struct sockaddr_in mask;
    std::memcpy(&mask, &req.ifr_netmask, sizeof(mask));
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &mask.sin_addr, text, sizeof(text));
    return text;
}

std::string HardwareInfo::DefaultRouteInterface(FILE* routeTable) {
    char line[100];
    while (std::fgets(line, sizeof(line), routeTable) != nullptr) {
        char* save = nullptr;
        const char* iface = strtok_r(line, " \t", &save);
        const char* destination = iface != nullptr ? strtok_r(nullptr, " \t", &save) : nullptr;
        if (destination != nullptr && std::strcmp(destination, "00000000") == 0) {
            return iface;
        }
    }
    return std::string();
}

std::string HardwareInfo::GetIpAddr() {
    XLOG(DBUG, "GetLocalIP");
    std::string result = kNoAddress;

    std::string defaultIface;
    {
        std::unique_ptr<FILE, FileCloser> routes(std::fopen("/proc/net/route", "r"));
        if (routes) {
            defaultIface = DefaultRouteInterface(routes.get());
            if (!defaultIface.empty()) {
                XLOG(DBUG, "default iface: %s", defaultIface.c_str());
            }
        }
    }

    struct ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) == -1) {
        XLOG(EROR, "Could not get local ip");
        return kNoAddress;
    }
    std::unique_ptr<struct ifaddrs, IfAddrsFree> list(raw);
    // Without a default route no interface is compared.
    if (defaultIface.empty()) {
        return result;
    }
    for (const struct ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || defaultIface != entry->ifa_name ||
            entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        char host[255] = {0};
        if (getnameinfo(entry->ifa_addr, sizeof(struct sockaddr_in), host, sizeof(host), nullptr,
                        0, NI_NUMERICHOST) == 0) {
            result = host;
        } else {
            XLOG(EROR, "getnameinfo error");
        }
        break;
    }
    return result;
}

std::string HardwareInfo::GatewayOfInterface(FILE* netstatOutput, const std::string& iface) {
    std::string result = kNoAddress;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), netstatOutput) != nullptr) {
        const std::string line(buffer);
        // Fixed columns: destination 0-14, gateway 16-30, interface 73-78.
        if (Column(line, 0, 15) == "0.0.0.0        " &&
            WithoutSpace(Column(line, 73, 6)) == iface) {
            result = WithoutSpace(Column(line, 16, 15));
        }
    }
    return result;
}

std::string HardwareInfo::GetGatewayAddr(const std::string& iface) {
    std::unique_ptr<FILE, PipeCloser> output(popen("netstat -rn", "r"));
    if (!output) {
        return kNoAddress;
    }
    return GatewayOfInterface(output.get(), iface);
}

}  // namespace utils
}  // namespace libX
