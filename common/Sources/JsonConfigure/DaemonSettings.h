#pragma once

#include <json/json.h>

#include <string>

class JsConfig;

// What every daemon reads at start-up: its identity keys from the
// configuration store and its block under "main_component" -> program name.
// Main thread, before any other thread exists.
class DaemonSettings {
public:
    DaemonSettings();

    // argv[0] after its last '/' (all of it without one; empty for null).
    static std::string ProgramName(const char* argv0);
    // The store of the path set with JsConfig::SetFileConfigPath; throws
    // libX::utils::ExceptionInvalidArg when there is none (no or a blank path).
    static JsConfig& Store();
    // "main_component" -> program -> key, null when absent; read on a copy, so
    // the store never changes. Throws Json::LogicError when the block or the
    // program's entry is not an object.
    static Json::Value ProgramValue(JsConfig& config, const std::string& program, const char* key);

    // Reads "macaddr", "component_keepalive" (as an integer), then the
    // program's "LogFile", "InstallPath" and "RunPath" (a '/' appended to a
    // path that does not end in one), and records the program name and both
    // paths in HardwareInfo. A value of the wrong JSON kind throws the JSON
    // library's exception.
    void Read(JsConfig& config, const std::string& program);

    std::string macAddr;
    int keepAlive;  // seconds, as configured
    std::string logFile;
    std::string installPath;  // ends in '/'
    std::string runPath;      // ends in '/'
};
