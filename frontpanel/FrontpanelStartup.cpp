#include "frontpanel/FrontpanelStartup.h"

#include "common/Sources/JsonConfigure/DaemonSettings.h"
#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"

#include <getopt.h>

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
    m_programName = DaemonSettings::ProgramName(argc > 0 ? argv[0] : nullptr);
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
    DaemonSettings settings;
    settings.Read(DaemonSettings::Store(), m_programName);
    m_macAddr = settings.macAddr;
    m_keepAlive = settings.keepAlive;
    m_logFile = settings.logFile;
    m_installPath = settings.installPath;
    m_runPath = settings.runPath;

    Log::SetRecordForm(Log::JSON_FORM);
    Log::Create(m_logFile, true, true, Log::INFO, Log::NOTE);
}
