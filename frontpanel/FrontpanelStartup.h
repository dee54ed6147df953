#pragma once

#include <cstdio>
#include <string>

// Start-up of the IO manager daemon up to the banner: command line,
// configuration, process identity, log. main then logs the banner and hands
// the run to the bus connection. Main thread, before any other thread exists.
class FrontpanelStartup {
public:
    FrontpanelStartup();

    // Reads the options ("c:h": -c/--configpath, -h/--help; a later -c
    // replaces an earlier one, others are ignored). -h writes the help line to
    // `out` and parsing goes on. False, after a message on `err`, when no (or
    // an empty) configuration path was given: the daemon must stop at once.
    bool ParseOptions(int argc, char* argv[], FILE* out = stdout, FILE* err = stderr);

    // Loads the configuration, records the program name and paths in
    // HardwareInfo and opens the log (JSON records). Throws a
    // std::exception when the configuration store cannot be had, a key has
    // the wrong JSON type or the log file cannot be opened.
    void Start();

    const std::string& ProgramName() const { return m_programName; }
    const std::string& ConfigPath() const { return m_configPath; }
    const std::string& MacAddr() const { return m_macAddr; }
    int KeepAlive() const { return m_keepAlive; }  // seconds, as configured
    const std::string& LogFile() const { return m_logFile; }
    const std::string& InstallPath() const { return m_installPath; }  // ends in '/'
    const std::string& RunPath() const { return m_runPath; }          // ends in '/'

private:
    std::string m_programName;
    std::string m_configPath;
    std::string m_macAddr;
    int m_keepAlive;
    std::string m_logFile;
    std::string m_installPath;
    std::string m_runPath;
};
