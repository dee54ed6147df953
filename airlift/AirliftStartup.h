#pragma once

#include <cstdio>
#include <string>

// Start-up of the update daemon up to the banner: command line, configuration,
// process identity, log. main then hands the settings to the update manager.
// Main thread, before any other thread exists.
class AirliftStartup {
public:
    AirliftStartup();

    // Reads the options ("c:o:h": -c/--configpath, -o/--infopath, -h/--help;
    // later ones replace earlier ones, others are ignored). -h writes the two
    // help lines to `out`. False, after "No version info file" on `out`, when
    // no (or an empty) info path was given: the daemon must stop at once.
    bool ParseOptions(int argc, char* argv[], FILE* out = stdout);

    // Loads the configuration, records the program name and paths in
    // HardwareInfo, opens the log (text lines) and logs the banner. Throws a
    // std::exception when there is no configuration path, a key has the wrong
    // JSON type or the log file cannot be opened.
    void Start();

    const std::string& ProgramName() const { return m_programName; }
    const std::string& ConfigPath() const { return m_configPath; }
    // Mutable: the version-info loader takes the path by reference.
    std::string& InfoPath() { return m_infoPath; }
    const std::string& MacAddr() const { return m_macAddr; }
    int KeepAlive() const { return m_keepAlive; }  // seconds, as configured
    const std::string& LogFile() const { return m_logFile; }
    const std::string& UrlBase() const { return m_urlBase; }
    const std::string& InstallPath() const { return m_installPath; }  // ends in '/'
    const std::string& RunPath() const { return m_runPath; }          // ends in '/'

private:
    std::string m_programName;
    std::string m_configPath;
    std::string m_infoPath;
    std::string m_macAddr;
    int m_keepAlive;
    std::string m_logFile;
    std::string m_urlBase;
    std::string m_installPath;
    std::string m_runPath;
};
