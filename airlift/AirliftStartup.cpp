#include "airlift/AirliftStartup.h"

#include "common/Sources/JsonConfigure/DaemonSettings.h"
#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"

#include <getopt.h>

AirliftStartup::AirliftStartup() : m_keepAlive(0) {}

bool AirliftStartup::ParseOptions(int argc, char* argv[], FILE* out) {
    static const struct option kOptions[] = {
        {"configpath", required_argument, nullptr, 'c'},
        {"infopath", required_argument, nullptr, 'o'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // 0 makes getopt start over, so the options can be parsed more than once
    // in one process.
    optind = 0;
    int option = 0;
    while ((option = getopt_long(argc, argv, "c:o:h", kOptions, nullptr)) != -1) {
        switch (option) {
            case 'c':
                m_configPath = optarg;
                break;
            case 'o':
                m_infoPath = optarg;
                break;
            case 'h':
                std::fprintf(out, "set -c /path/configfile\n");
                std::fflush(out);
                std::fprintf(out, "set -o /path/infofile\n");
                std::fflush(out);
                break;
            default:
                // getopt_long has already said what was wrong; go on.
                break;
        }
    }
    if (m_infoPath.empty()) {
        std::fprintf(out, "No version info file\n");
        std::fflush(out);
        return false;
    }
    m_programName = DaemonSettings::ProgramName(argc > 0 ? argv[0] : nullptr);
    return true;
}

void AirliftStartup::Start() {
    JsConfig::SetFileConfigPath(m_configPath);
    JsConfig& config = DaemonSettings::Store();
    DaemonSettings settings;
    settings.Read(config, m_programName);
    m_macAddr = settings.macAddr;
    m_keepAlive = settings.keepAlive;
    m_logFile = settings.logFile;
    m_installPath = settings.installPath;
    m_runPath = settings.runPath;
    m_urlBase = DaemonSettings::ProgramValue(config, m_programName, "url_base").asString();

    Log::SetRecordForm(Log::TEXT_FORM);
    Log::Create(m_logFile, true, true, Log::INFO, Log::NOTE);
    XLOG(INFO, "Run %s - Version 3", m_programName.c_str());
    XLOG(INFO, "VORA PRODUCTION");
}
