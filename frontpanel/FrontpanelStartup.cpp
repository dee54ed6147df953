#include "frontpanel/FrontpanelStartup.h"

#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/HardwareInfo.h"

#include <json/json.h>

#include <getopt.h>

namespace {

void EndWithSlash(std::string& path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
}

// "main_component" -> program -> key, read on a copy of the block so the
// store never changes. A block that is not an object throws Json::LogicError.
Json::Value ProgramValue(JsConfig& config, const std::string& program, const char* key) {
    const Json::Value block = config.GetValue("main_component");
    return block[program][key];
}

}  // namespace

FrontpanelStartup::FrontpanelStartup() : m_keepAlive(0) {}

bool FrontpanelStartup::ParseOptions(int argc, char* argv[], FILE* out, FILE* err) {
    static const struct option kOptions[] = {
        {"configpath", required_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // 0 makes getopt start over, so the options can be parsed more than once
    // in one process.
    optind = 0;
    int option = 0;
    while ((option = getopt_long(argc, argv, "c:h", kOptions, nullptr)) != -1) {
        switch (option) {
            case 'c':
                m_configPath = optarg;
                break;
            case 'h':
                std::fprintf(out, "set -c /path/configfile\n");
                std::fflush(out);
                break;
            default:
                // getopt_long has already said what was wrong; go on.
                break;
        }
    }
    const std::string argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    const std::string::size_type slash = argv0.rfind('/');
    m_programName = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
    if (m_configPath.empty()) {
        // Without a store every setting would be missing; nothing useful can run.
        std::fprintf(err, "No configuration file: set -c /path/configfile\n");
        std::fflush(err);
        return false;
    }
    return true;
}

void FrontpanelStartup::Start() {
    JsConfig::SetFileConfigPath(m_configPath);
    JsConfig* config = JsConfig::GetInstance();
    if (config == nullptr) {
        // A path made only of blanks ends up empty in the store.
        LIBX_THROW(libX::utils::ExceptionInvalidArg, "No configuration file (set -c %s)",
                   "/path/configfile");
    }
    m_macAddr = config->GetValue("macaddr").asString();
    m_keepAlive = config->GetValue("component_keepalive").asInt();
    m_logFile = ProgramValue(*config, m_programName, "LogFile").asString();
    m_installPath = ProgramValue(*config, m_programName, "InstallPath").asString();
    EndWithSlash(m_installPath);
    m_runPath = ProgramValue(*config, m_programName, "RunPath").asString();
    EndWithSlash(m_runPath);

    libX::utils::HardwareInfo::SetProgramName(m_programName);
    libX::utils::HardwareInfo::SetSourcePath(m_installPath);
    libX::utils::HardwareInfo::SetRunPath(m_runPath);

    Log::SetRecordForm(Log::JSON_FORM);
    Log::Create(m_logFile, true, true, Log::INFO, Log::NOTE);
}
