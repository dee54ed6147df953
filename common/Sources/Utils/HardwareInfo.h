#pragma once

#include "common/Sources/Utils/Locker.h"

#include <cstdio>
#include <string>

namespace libX {
namespace utils {

// Process identity recorded by main at start-up, plus host queries. The
// setters take a lock, the getters copy without one: set everything before
// other threads start. No instances.
class HardwareInfo {
public:
    HardwareInfo() = delete;

    static void SetProgramName(const std::string& name);
    // Directory names ending in '/' (main appends it), so readers append file
    // names directly.
    static void SetRunPath(const std::string& path);
    static void SetSourcePath(const std::string& path);
    static std::string GetProgramName();
    static std::string GetRunPath();
    static std::string GetSourcePath();

    // Hardware address of `iface` as "AA:BB:CC:DD:EE:FF"; all zeros when the
    // interface cannot be asked.
    static std::string GetMacAddr(const std::string& iface);
    // IPv4 address of the default-route interface; "0.0.0.0" when none.
    static std::string GetIpAddr();
    // IPv4 netmask of `iface` in dotted form; "0.0.0.0" when it cannot be asked.
    static std::string GetNetMask(const std::string& iface);
    // Default gateway through `iface` from "netstat -rn"; "0.0.0.0" when none.
    static std::string GetGatewayAddr(const std::string& iface);

    // The parsers behind GetIpAddr and GetGatewayAddr, over an open stream.
    // Interface of the first route to 00000000 in a /proc/net/route table;
    // empty when there is none.
    static std::string DefaultRouteInterface(FILE* routeTable);
    // Gateway column of the last "0.0.0.0" route through `iface` in
    // "netstat -rn" output; "0.0.0.0" when there is none.
    static std::string GatewayOfInterface(FILE* netstatOutput, const std::string& iface);

private:
    static std::string program_name_;
    static std::string run_path_;
    static std::string source_path_;
    static Locker locker_;
};

}  // namespace utils
}  // namespace libX
