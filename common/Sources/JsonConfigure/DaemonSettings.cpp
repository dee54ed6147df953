#include "common/Sources/JsonConfigure/DaemonSettings.h"

#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/HardwareInfo.h"

namespace {

void EndWithSlash(std::string& path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
}

}  // namespace

DaemonSettings::DaemonSettings() : keepAlive(0) {}

std::string DaemonSettings::ProgramName(const char* argv0) {
    const std::string path = argv0 != nullptr ? argv0 : "";
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

JsConfig& DaemonSettings::Store() {
    JsConfig* config = JsConfig::GetInstance();
    if (config == nullptr) {
        // Nothing to read the settings from; stop before anything starts.
        LIBX_THROW(libX::utils::ExceptionInvalidArg, "No configuration file (set -c %s)",
                   "/path/configfile");
    }
    return *config;
}

Json::Value DaemonSettings::ProgramValue(JsConfig& config, const std::string& program,
                                         const char* key) {
    const Json::Value block = config.GetValue("main_component");
    return block[program][key];
}

void DaemonSettings::Read(JsConfig& config, const std::string& program) {
    macAddr = config.GetValue("macaddr").asString();
    keepAlive = config.GetValue("component_keepalive").asInt();
    logFile = ProgramValue(config, program, "LogFile").asString();
    installPath = ProgramValue(config, program, "InstallPath").asString();
    EndWithSlash(installPath);
    runPath = ProgramValue(config, program, "RunPath").asString();
    EndWithSlash(runPath);

    libX::utils::HardwareInfo::SetProgramName(program);
    libX::utils::HardwareInfo::SetSourcePath(installPath);
    libX::utils::HardwareInfo::SetRunPath(runPath);
}
