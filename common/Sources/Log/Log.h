#pragma once

#include <string>

class LogImpl;

// Process-wide log facade. Any thread may Write; Create/Release swap the one
// writer (a Write running at the same time finishes on the old one first).
// A waiting Create/Release holds back new Writes, so busy writers cannot
// keep it waiting. Nothing called under Write may log again.
class Log {
public:
    // Lower is more severe. Values outside 0..5 are logged as "[Unknown]".
    enum Level : int { CRIT = 0, EROR = 1, WARN = 2, INFO = 3, DBUG = 4, NOTE = 5 };
    // Text lines (update daemon) or JSON records tagged "[IO]" (IO manager).
    enum RecordForm { TEXT_FORM, JSON_FORM };

    virtual ~Log();

    // Replaces the current writer; a file that cannot be opened throws
    // libX::utils::Exception and leaves no writer. Empty path: console only.
    static Log* Create(const std::string& path, const bool& append, const bool& console,
                       const Log::Level& fileLevel, const Log::Level& consoleLevel);
    static void Release();
    // printf-style; does nothing without a writer; drops std::exceptions.
    static void Write(Log::Level level, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    // Deferred texts: at most 500 are kept; PushQueue writes them at NOTE.
    static void Queue(const std::string& text);
    static void PushQueue();
    static void ChangeLogFileLevel(Log::Level level);
    static void ChangeLogConsoleLevel(Log::Level level);

    // Form of the writers created by later Create calls; text by default.
    static void SetRecordForm(RecordForm form);

private:
    Log();
    static Log* m_pInstance;
    static LogImpl* m_pLogImpl;
};

extern const char* const LogLevelString[6];

// printf into a 4096-byte buffer (at most 4095 characters).
std::string PrintArgs(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prefixes "[%18s:%4d] " (base name of `file`, line) and logs `text` as data.
void MacroLog(Log::Level level, const char* file, int line, const std::string& text);
// printf to standard output under a process-wide mutex of its own.
void StdoLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// XLOG(INFO, "random time: %d", t) formats; XLOG_TEXT(INFO, text) logs text as is.
#define XLOG(level, ...) MacroLog(Log::level, __FILE__, __LINE__, PrintArgs(__VA_ARGS__))
#define XLOG_TEXT(level, text) MacroLog(Log::level, __FILE__, __LINE__, (text))
